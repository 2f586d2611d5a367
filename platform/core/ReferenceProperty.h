#pragma once
// Layer-internal: a description's property that names another component of the same
// description.
#include "Classes.h"

namespace platform {

// Resolved once the whole description is read: Set is given the component named, and one of
// another kind fails the description with "<name> is not <What>".
template <class Owner, class Target>
TPropertySetter ReferenceProperty(void (Owner::*Set)(Target*), const char* What) {
    return [Set, What](TComponent* Instance, const TPropertyValue& Value, TDescriptionReader& Reader) {
        auto* Self = static_cast<Owner*>(Instance);
        Reader.Reference(Value, [Self, Set, What, Value, &Reader](TComponent* Found) {
            auto* Named = dynamic_cast<Target*>(Found);
            if (!Named) Reader.Fail(Value, Value.Str + " is not " + What);
            (Self->*Set)(Named);
        });
    };
}

}  // namespace platform

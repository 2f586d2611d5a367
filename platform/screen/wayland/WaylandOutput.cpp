/*
 * Outputs with an empty logical area are skipped in both passes, yet the last resort returns index
 * 0 whatever its area.
 */
#include "WaylandOutput.h"

namespace platform {

int ChoosePrimary(const std::vector<TWaylandOutput>& Outputs) {
    for (size_t I = 0; I < Outputs.size(); ++I) {
        if (Outputs[I].Primary && !Outputs[I].Logical.isEmpty()) return int(I);
    }
    for (size_t I = 0; I < Outputs.size(); ++I) {
        if (Outputs[I].Logical.topLeft() == QPoint(0, 0) && !Outputs[I].Logical.isEmpty()) return int(I);
    }
    return Outputs.empty() ? -1 : 0;
}

}  // namespace platform

/* A PipeWire video source as a screen cast looks to its reader: 64x48 BGRx in memfd buffers,
 * driven by itself. It prints "node ID" once it is up and "streaming" once a reader is linked.
 * With colours, each line on stdin makes it send exactly one frame of the next colour and print
 * "sent"; without any it never sends a frame. It runs until it is stopped.
 * Usage: pwsource [RRGGBB...] */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

/* Everything here runs from callbacks on one main loop, sharing the static stream, colours and
   counters. Once a format is agreed, on_param_changed states the buffer layout and on_add_buffer
   supplies the memory. A read from stdin raises asked and triggers the stream; on_process then
   paints the next owed colour into a free buffer and raises sent. As the stream is its own driver,
   no frame leaves without such a trigger. */
enum { WIDTH = 64, HEIGHT = 48, STRIDE = WIDTH * 4 };

static struct pw_main_loop *loop;
static struct pw_stream *stream;
enum { MAX_COLOURS = 8 };
static int colours[MAX_COLOURS]; /* 0xRRGGBB each, sent in turn */
/* sent <= asked <= colour_count <= MAX_COLOURS holds throughout, so colours[sent] is a valid entry
   whenever a frame is owed. */
static int colour_count, sent, asked;
static struct spa_source *stdin_source;

static void on_state_changed(void *data, enum pw_stream_state old, enum pw_stream_state state, const char *error) {
    (void)data;
    if (state == PW_STREAM_STATE_ERROR) {
        fprintf(stderr, "stream error: %s\n", error ? error : "?");
        pw_main_loop_quit(loop);
    } else if (state == PW_STREAM_STATE_PAUSED && old == PW_STREAM_STATE_CONNECTING) {
        /* The server has made the node: its id is known. */
        printf("node %u\n", pw_stream_get_node_id(stream));
        /* Output to a pipe is held back until flushed, and a waiting test would not see the line. */
        fflush(stdout);
    } else if (state == PW_STREAM_STATE_STREAMING) {
        printf("streaming\n");
        fflush(stdout);
    }
}

static void on_param_changed(void *data, uint32_t id, const struct spa_pod *param) {
    (void)data;
    /* A null param means the format was cleared; buffers are described only for a real one. */
    if (!param || id != SPA_PARAM_Format) return;
    uint8_t space[256];
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
    /* One block of 256 * 48 = 12288 bytes per buffer, with four buffers preferred and two to eight
       accepted. The data type is a bit mask, hence the shift. */
    const struct spa_pod *params[] = {spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(STRIDE * HEIGHT),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(STRIDE), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd))};
    pw_stream_update_params(stream, params, 1);
}

/* Shared memory the reader maps, as a compositor's screen cast gives it. */
static void on_add_buffer(void *data, struct pw_buffer *buffer) {
    (void)data;
    struct spa_data *d = &buffer->buffer->datas[0];
    /* On entry type is a mask of the kinds allowed; it is replaced below by the one kind chosen,
       which on_remove_buffer checks before releasing anything. */
    if (!(d->type & (1 << SPA_DATA_MemFd))) return;
    d->type = SPA_DATA_MemFd;
    d->flags = SPA_DATA_FLAG_READWRITE;
    d->fd = memfd_create("pwsource", MFD_CLOEXEC);
    d->mapoffset = 0;
    d->maxsize = STRIDE * HEIGHT;
    /* A new memfd is empty, and touching mapped pages beyond its end would raise SIGBUS, so it
       gets its length before it is mapped. */
    if (d->fd < 0 || ftruncate(d->fd, d->maxsize) < 0) {
        perror("memfd");
        exit(1);
    }
    d->data = mmap(NULL, d->maxsize, PROT_READ | PROT_WRITE, MAP_SHARED, d->fd, 0);
    if (d->data == MAP_FAILED) {
        perror("mmap");
        exit(1);
    }
}

static void on_remove_buffer(void *data, struct pw_buffer *buffer) {
    (void)data;
    struct spa_data *d = &buffer->buffer->datas[0];
    if (d->type != SPA_DATA_MemFd) return;
    munmap(d->data, d->maxsize);
    close(d->fd);
}

static void on_process(void *data) {
    (void)data;
    /* The stream can be processed with nothing owed; returning before the dequeue leaves the
       buffer in the queue. Without colours asked stays 0, so this always returns. */
    if (sent >= asked) return;
    struct pw_buffer *buffer = pw_stream_dequeue_buffer(stream);
    /* With no free buffer sent stays as it is, so the frame remains owed. */
    if (!buffer) return;
    struct spa_data *d = &buffer->buffer->datas[0];
    uint8_t *p = d->data;
    const int colour = colours[sent];
    /* BGRx puts blue first: ff8000 becomes the bytes 00 80 ff ff. Rows have no padding, so one
       pointer runs through the whole picture. */
    for (int i = 0; i < WIDTH * HEIGHT; ++i, p += 4) {
        p[0] = colour & 0xff;
        p[1] = (colour >> 8) & 0xff;
        p[2] = (colour >> 16) & 0xff;
        p[3] = 0xff;
    }
    /* The chunk tells the reader which bytes are valid, so it is filled in before the buffer is
       queued. */
    d->chunk->offset = 0;
    d->chunk->stride = STRIDE;
    d->chunk->size = STRIDE * HEIGHT;
    pw_stream_queue_buffer(stream, buffer);
    ++sent;
    printf("sent\n");
    fflush(stdout);
}

static void on_stdin(void *data, int fd, uint32_t mask) {
    (void)data;
    char line[64];
    if (!(mask & SPA_IO_IN) || read(fd, line, sizeof line) <= 0) {
        /* End of input counts as readable again and again, so the loop is told to stop watching
           for it; the stream stays up. */
        pw_loop_update_io(pw_main_loop_get_loop(loop), stdin_source, 0);
        return;
    }
    /* Requests beyond the last colour are ignored. */
    if (asked < colour_count) {
        ++asked;
        pw_stream_trigger_process(stream);
    }
}

static const struct pw_stream_events events = {
    PW_VERSION_STREAM_EVENTS,
    .state_changed = on_state_changed,
    .param_changed = on_param_changed,
    .add_buffer = on_add_buffer,
    .remove_buffer = on_remove_buffer,
    .process = on_process,
};

int main(int argc, char **argv) {
    /* Colours after the eighth are dropped. */
    for (int i = 1; i < argc && colour_count < MAX_COLOURS; ++i) colours[colour_count++] = (int)strtol(argv[i], NULL, 16);
    pw_init(&argc, &argv);
    loop = pw_main_loop_new(NULL);
    stream = pw_stream_new_simple(pw_main_loop_get_loop(loop), "pwsource",
                                  pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", PW_KEY_MEDIA_TYPE, "Video",
                                                    PW_KEY_MEDIA_CATEGORY, "Source", NULL),
                                  &events, NULL);
    uint8_t space[512];
    struct spa_pod_builder b = SPA_POD_BUILDER_INIT(space, sizeof space);
    /* Each property has a single fixed value, leaving the reader no choice of format. A rate of
       0/1 means a variable one, which suits frames sent on request. */
    const struct spa_pod *params[] = {spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&SPA_RECTANGLE(WIDTH, HEIGHT)),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&SPA_FRACTION(0, 1)))};
    /* ALLOC_BUFFERS makes on_add_buffer responsible for the memory; DRIVER lets
       pw_stream_trigger_process start a cycle. */
    if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_ALLOC_BUFFERS, params, 1) < 0) {
        fprintf(stderr, "cannot connect the stream\n");
        return 1;
    }
    stdin_source = pw_loop_add_io(pw_main_loop_get_loop(loop), STDIN_FILENO, SPA_IO_IN, false, on_stdin, NULL);
    /* Returns once on_state_changed quits the loop on a stream error. The stream goes before the
       loop it runs on. */
    pw_main_loop_run(loop);
    pw_stream_destroy(stream);
    pw_main_loop_destroy(loop);
    pw_deinit();
    return 0;
}

/*
 * Extends GLib's in-memory input stream with small reads and with an answer that is still being
 * written. The owner adds bytes and then ends the stream; a reader that has caught up is told the
 * read would block, and can wait on a source made by the same stream. One test, the read position
 * against the count of bytes added, decides reading, polling and firing alike.
 */
#include "platform/gtk/answer_stream.hpp"

#include <algorithm>

// GObject needs the parent instance as the first member, which is also what makes the casts to and
// from GInputStream valid.
struct VelkAnswerStream {
    GMemoryInputStream parent;
    // Bytes added so far, and whether more may come.
    goffset added;
    bool growing;
};
struct VelkAnswerStreamClass {
    GMemoryInputStreamClass parent_class;
};

static void velk_answer_stream_pollable_init(GPollableInputStreamInterface* iface);
G_DEFINE_TYPE_WITH_CODE(VelkAnswerStream, velk_answer_stream, G_TYPE_MEMORY_INPUT_STREAM,
    G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, velk_answer_stream_pollable_init))

namespace {

// Below WebKit's 4 KiB inline limit with room for the message's own fields.
constexpr gsize answer_piece_bytes = 3840;

VelkAnswerStream* answer_of(gpointer stream) { return reinterpret_cast<VelkAnswerStream*>(stream); }

// Whether a read would not wait: bytes are waiting, or none will come.
bool ready(VelkAnswerStream* stream)
{
    // With 5000 bytes added, reads of 8192 return 3840 and then 1160. At position 5000 the stream
    // is ready only once it has stopped growing, and the next read then returns 0, the end.
    return !stream->growing || g_seekable_tell(G_SEEKABLE(stream)) < stream->added;
}

// A source that fires once the stream is ready.
struct ReadySource {
    GSource source;
    // A reference the source owns and drops when it is finalized, so the stream lives as long as
    // anyone waits on it.
    VelkAnswerStream* stream;
};

GSourceFuncs const ready_source_funcs {
    [](GSource* source, gint* timeout) -> gboolean {
        *timeout = -1;
        // No descriptor or timeout wakes this source: readiness is looked at again whenever the
        // main loop turns.
        return ready(reinterpret_cast<ReadySource*>(source)->stream);
    },
    [](GSource* source) -> gboolean { return ready(reinterpret_cast<ReadySource*>(source)->stream); },
    [](GSource* source, GSourceFunc callback, gpointer data) -> gboolean {
        // A pollable stream's source takes a GPollableSourceFunc, given as a GSourceFunc.
        auto const pollable = reinterpret_cast<GPollableSourceFunc>(reinterpret_cast<void (*)()>(callback));
        return pollable ? pollable(G_OBJECT(reinterpret_cast<ReadySource*>(source)->stream), data) : G_SOURCE_REMOVE;
    },
    [](GSource* source) { g_object_unref(reinterpret_cast<ReadySource*>(source)->stream); },
    nullptr,
    nullptr,
};

}

// Every read, the non-blocking ones (which WebKit's asynchronous reads use) included, comes through here.
static gssize velk_answer_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error)
{
    // Without this check the parent would return 0 for a growing stream that has run dry, and the
    // reader would take the answer as finished.
    if (!ready(answer_of(stream))) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK, "The answer's next bytes are not there yet");
        return -1;
    }
    return G_INPUT_STREAM_CLASS(velk_answer_stream_parent_class)->read_fn(stream, buffer, std::min(count, answer_piece_bytes),
        cancellable, error);
}

static gboolean velk_answer_stream_is_readable(GPollableInputStream* stream) { return ready(answer_of(stream)); }

static GSource* velk_answer_stream_create_source(GPollableInputStream* stream, GCancellable* cancellable)
{
    auto* source = g_source_new(const_cast<GSourceFuncs*>(&ready_source_funcs), sizeof(ReadySource));
    reinterpret_cast<ReadySource*>(source)->stream = answer_of(g_object_ref(stream));
    g_source_set_name(source, "velk answer");
    if (cancellable) {
        GSource* cancelled = g_cancellable_source_new(cancellable);
        // The child source only has to wake its parent, so that a cancel fires the reader's
        // callback even when no bytes are ready.
        g_source_set_dummy_callback(cancelled);
        g_source_add_child_source(source, cancelled);
        g_source_unref(cancelled);
    }
    return source;
}

static void velk_answer_stream_pollable_init(GPollableInputStreamInterface* iface)
{
    iface->is_readable = velk_answer_stream_is_readable;
    iface->create_source = velk_answer_stream_create_source;
}

static void velk_answer_stream_class_init(VelkAnswerStreamClass* type) { G_INPUT_STREAM_CLASS(type)->read_fn = velk_answer_stream_read; }
static void velk_answer_stream_init(VelkAnswerStream* stream)
{
    stream->added = 0;
    stream->growing = false;
}

namespace velk::gtk {

GInputStream* answer_stream_new(bool growing)
{
    auto* stream = static_cast<VelkAnswerStream*>(g_object_new(velk_answer_stream_get_type(), nullptr));
    stream->growing = growing;
    return G_INPUT_STREAM(stream);
}

void answer_stream_add(GInputStream* stream, GBytes* bytes)
{
    // The count must match what the parent stream holds. While the stream grows, a count too low
    // would leave bytes unread, and one too high would let an empty read pass for the end.
    answer_of(stream)->added += static_cast<goffset>(g_bytes_get_size(bytes));
    g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(stream), bytes);
}

// Only the flag changes; a waiting source finds it at its next look.
void answer_stream_end(GInputStream* stream) { answer_of(stream)->growing = false; }

}

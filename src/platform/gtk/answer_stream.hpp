#pragma once

#include <gio/gio.h>

namespace velk::gtk {

// An answer's bytes in pieces that travel inline in WebKit's messages to the page. WebKit reads a scheme's
// answer 8 KiB at a time and sends each read on as one message; a message over 4 KiB goes through a shared
// memory mapping made and unmapped for it, which costs more than the bytes (megabytes of notes' texts took
// seconds). A read of this stream hands out at most 3,840 bytes, so each message stays under that size.
//
// A stream made `growing` is read while its bytes are still being added: a read that finds none waiting
// waits for more, until the stream is ended. Touched on the main thread only.
GInputStream* answer_stream_new(bool growing = false);

// Adds `bytes` after those added before (the stream takes its own reference).
void answer_stream_add(GInputStream* stream, GBytes* bytes);

// Tells a growing stream that nothing more comes: its reader meets the end after the last byte.
void answer_stream_end(GInputStream* stream);

}

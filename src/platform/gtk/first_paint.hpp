#pragma once

#include <gtk/gtk.h>

namespace velk::gtk {

// True when VELK_BENCH_FIRST_PAINT=1: the start-up benchmark wants the time of the first frame.
bool first_paint_wanted();

// Prints "first-paint <microseconds since the epoch>" on stdout once, after the first frame the window
// paints from now on (its frame clock's "after-paint"), so the benchmark can compare it with the time
// it started the process.
void report_first_paint(GtkWidget* window);

}

#pragma once

// Kept for existing includes; the helpers live in the shared test support header.
#include "support/temp_folder.hpp"

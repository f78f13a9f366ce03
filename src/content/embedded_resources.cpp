/*
 * Places three resource files in the program's read-only data at build time and hands them out as
 * string views. VELK_EMBED defines a start and an end symbol around each file's bytes, and the
 * accessors turn each pair into a view, with no file access or copying at run time.
 */
#include "content/embedded_resources.hpp"

// The files are assembled into the object as they are; VELK_RESOURCES_DIR comes from the build.
#define VELK_EMBED(symbol, file)                                       \
    asm(".section .rodata\n"                                           \
        ".global " #symbol "_start\n"                                  \
        ".global " #symbol "_end\n"                                    \
        ".balign 16\n" #symbol "_start:\n"                             \
        ".incbin \"" VELK_RESOURCES_DIR "/" file "\"\n" #symbol "_end:\n" \
        ".previous\n");                                                \
    extern "C" char const symbol##_start[];                            \
    extern "C" char const symbol##_end[];

// The symbols are global, so each name must be unique in the whole linked program.
VELK_EMBED(velk_en_us_aff, "en_US.aff")
VELK_EMBED(velk_en_us_dic, "en_US.dic")
VELK_EMBED(velk_supplementary_words, "supplementary-words.txt")

namespace velk::content {

namespace {

// The end symbol stands right after the last byte, so the difference is the exact length. No
// terminating zero is added: readers must go by the view's size.
std::string_view between(char const* start, char const* end)
{
    return { start, static_cast<std::size_t>(end - start) };
}

}

std::string_view en_us_affix_file() { return between(velk_en_us_aff_start, velk_en_us_aff_end); }
std::string_view en_us_word_list() { return between(velk_en_us_dic_start, velk_en_us_dic_end); }
std::string_view supplementary_words() { return between(velk_supplementary_words_start, velk_supplementary_words_end); }

}

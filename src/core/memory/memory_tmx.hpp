#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.hpp"
#include "memory/translation_memory.hpp"

namespace varnelle::memory {

// A translation memory as a TMX 1.4 file: a <tu> per source with a <tuv> for the source and
// one per target language; each unit's time as the <tu>'s changedate, its program and context
// as the properties "x-program" and "x-context". Units of one source and time with several
// targets of the same language become several <tu>s. Sources are English ("en").
[[nodiscard]] std::string writeMemoryTmx(std::span<const MemoryUnit> units);

// The units of a TMX file: each <tuv> in a language other than the header's srclang is a
// unit with the source <tuv>'s text. Units without a target are left out. Files of other
// tools are read alike (TMX 1.1 "lang" attributes, "*all*" as srclang: the first <tuv> is the
// source), in the encoding they declare. A file whose texts hold control characters (other
// than tab and line breaks; none in a program or place) is refused, naming the first.
[[nodiscard]] Expected<std::vector<MemoryUnit>> readMemoryTmx(std::string_view bytes);

// How much of a file is read: bytes read and the file's size.
using ImportProgress = std::function<void(std::uint64_t read, std::uint64_t size)>;

// Adds a TMX file's units to the memory, all or none. The file is read a piece at a time,
// so a memory's export of any size is imported back with little memory. A file that gives
// the memory no unit (it holds none, none with a translation, or only units that are
// skipped) is an error that says which.
[[nodiscard]] Expected<AddReport> importMemoryTmx(TranslationMemory& memory,
                                                  const std::filesystem::path& file,
                                                  const ImportProgress& progress = {});
// Writes every unit of the memory to a TMX file (written beside and renamed into place);
// returns how many units went out. Units whose texts XML cannot carry (control characters
// XML 1.0 cannot hold even escaped, bytes that are not UTF-8, both stored by earlier versions)
// are left out and given in `leftOut`: the caller names them.
[[nodiscard]] Expected<std::size_t> exportMemoryTmx(const TranslationMemory& memory,
                                                    const std::filesystem::path& file,
                                                    std::vector<MemoryUnit>* leftOut = nullptr);

}  // namespace varnelle::memory

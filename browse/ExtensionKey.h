#pragma once
// The key under which the icon list keeps what it learnt about a file name extension: the
// extension from the name's last ".", dot included, lower-cased, cut or padded with "P" to four
// bytes and read as one 32-bit value. So ".mid" and ".midi" share a key, and ".c" is ".cPP".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The extension of the last name in `fileName` (after its last "/"), dot included, as written;
// empty when that name has no dot.
[[nodiscard]] std::string_view FileExtension(std::string_view fileName);

// The key of `fileName`'s extension; none for a name without a dot.
[[nodiscard]] std::optional<std::uint32_t> ExtensionKey(std::string_view fileName);

}  // namespace vantrel

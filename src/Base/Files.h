#pragma once

#include "Base/Bytes.h"

#include <filesystem>

// Failures are thrown as `std::system_error`, naming the file.
namespace Base {

using Path = std::filesystem::path;

/// Nothing when the file does not exist.
[[nodiscard]] std::optional<Bytes> readFile(const Path& path);

/// Replaces the file whole or not at all, and has it on disk before returning. Missing folders are made.
/// The default lets only the user read it.
void writeFileAtomically(const Path& path, ByteView content, unsigned mode = 0600);

/// Writes every byte, however many calls that takes.
void writeAll(int descriptor, ByteView bytes);

/// Throws `errno` as a `std::system_error`.
[[noreturn]] void throwSystemError(const std::string& action);

} // namespace Base

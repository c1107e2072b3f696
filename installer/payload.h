#pragma once

#include "base/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The package file is the engine program followed by its payload: one solid LZMA stream that
// holds an index and every packed file, then a fixed trailer with the sizes and checksums of
// the engine, the stream and the unpacked content. The engine program alone, without payload,
// is the uninstaller.

namespace installer {

// The names the packed files go by.
namespace packed {
constexpr std::string_view main_program = "quillmark";
constexpr std::string_view icon = "quillmark.png";
constexpr std::string_view runtime_bootstrapper = "quillmark-webkit-bootstrapper";
constexpr std::string_view wizard_picture = "wizard.png";
} // namespace packed

struct PackedFile {
    std::string name;
    // Permission bits, e.g. 0755.
    unsigned mode = 0644;
    std::vector<std::uint8_t> bytes;
};

// A package file's content, checked and unpacked.
class Payload {
  public:
    Payload(std::vector<std::uint8_t> engine, std::vector<PackedFile> files);

    // The engine program alone: the uninstaller's bytes.
    std::span<std::uint8_t const> engine() const { return m_engine; }
    // A packed file, or nothing when the package holds none of that name.
    PackedFile const* file(std::string_view name) const;

  private:
    std::vector<std::uint8_t> m_engine;
    std::vector<PackedFile> m_files;
};

// Reads a program file of the engine. Nothing when it is the engine alone (the uninstaller);
// the payload when one follows the program and every checksum holds. Fails with
// damaged_package_text() when anything follows the program that is not a whole, unaltered
// payload, and with the system's text when the file cannot be read. Nothing is written.
Result<std::optional<Payload>> read_payload(std::string const& program_path);

// Whether something follows the ELF program in the file at program_path, as a package's payload
// does; only the file's start is read. Fails with the system's text when the file cannot be
// read, and with damaged_package_text() when it does not start with a whole program.
Result<bool> carries_payload(std::string const& program_path);

// "Пакет установки повреждён или загружен не полностью. Загрузите его заново."
std::string damaged_package_text();

// A package file: the engine program, then the payload of files (in that order). The stream is
// LZMA ("lzma_alone") with dictionary 8 MiB, lc 3, lp 0, pb 2 and otherwise the settings of
// xz's default preset 6, as "xz --format=lzma --lzma1=preset=6,dict=8MiB,lc=3,lp=0,pb=2" makes
// it. Fails with liblzma's complaint.
Result<std::vector<std::uint8_t>> build_package(std::span<std::uint8_t const> engine,
                                                std::vector<PackedFile> const& files);

// Where the parts of a package file lie: the engine, then the stream, then the trailer.
struct PackageLayout {
    std::size_t engine_size = 0;
    std::size_t stream_offset = 0;
    std::size_t stream_size = 0;
    std::size_t content_size = 0;
};
// The layout the trailer of a package file states, or nothing when bytes end in no trailer or
// the trailer does not fit the file. The checksums are not looked at.
std::optional<PackageLayout> package_layout(std::span<std::uint8_t const> bytes);

// The length of the ELF program at the start of bytes (the end of its last section or segment),
// or nothing when bytes do not start with a whole 64-bit ELF header.
std::optional<std::size_t> elf_program_length(std::span<std::uint8_t const> bytes);

} // namespace installer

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
// the engine, the stream and the unpacked content. The uninstaller is the engine program
// followed by a mark of its own (its size and checksum), which an install writes: a package
// cut short at the engine's end carries no mark and is no uninstaller.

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
    // engine: the engine program alone, as the package starts with it.
    Payload(std::span<std::uint8_t const> engine, std::vector<PackedFile> files);

    // The engine program alone, as the package starts with it.
    std::span<std::uint8_t const> engine() const
    {
        return std::span(m_uninstaller).first(m_engine_size);
    }
    // The uninstaller's bytes: the engine with its mark.
    std::span<std::uint8_t const> uninstaller() const { return m_uninstaller; }
    // A packed file, or nothing when the package holds none of that name.
    PackedFile const* file(std::string_view name) const;

  private:
    // The engine is kept once, at the start of the uninstaller.
    std::vector<std::uint8_t> m_uninstaller;
    std::size_t m_engine_size;
    std::vector<PackedFile> m_files;
};

// Reads a package file: the payload that follows the program, when every checksum holds. Fails
// with damaged_package_text() when the file is not the engine followed by a whole, unaltered
// payload (the uninstaller and the engine alone included), and with the system's text when the
// file cannot be read. Nothing is written.
Result<Payload> read_payload(std::string const& program_path);

// What a program file of the engine is, by what follows the ELF program in it.
enum class ProgramKind {
    // Something that is not the uninstaller's mark: a package, when read_payload() takes it.
    Package,
    // The engine followed by its whole, unaltered mark.
    Uninstaller,
    // The engine with nothing after it: a package cut short at the engine's end, or the
    // uninstaller as installs made before it carried a mark wrote it.
    BareEngine,
};
// Fails with the system's text when the file cannot be read, and with damaged_package_text()
// when it does not start with a whole program.
Result<ProgramKind> program_kind(std::string const& program_path);

// The uninstaller of an engine program: the engine followed by its mark.
std::vector<std::uint8_t> marked_uninstaller(std::span<std::uint8_t const> engine);

// "Пакет установки повреждён или загружен не полностью. Загрузите его заново."
std::string damaged_package_text();

// A package file: the engine program, then the payload of files (in that order). The stream is
// LZMA ("lzma_alone") with dictionary 8 MiB, lc 3, lp 0, pb 2 and otherwise the settings of
// xz's default preset 6, as "xz --format=lzma --lzma1=preset=6,dict=8MiB,lc=3,lp=0,pb=2" makes
// it. Fails with liblzma's complaint, and when engine is not an ELF program with nothing after
// it (a package of an uninstaller would never read).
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

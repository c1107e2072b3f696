/*
 * Lays out and reads back the package format: the ELF engine, then an LZMA-alone stream of the
 * content, then a 56-byte trailer made of a magic and six little-endian numbers (engine size,
 * stream size, content size, then the CRC-64 of each). The content is an index of names, modes and
 * sizes followed by all file bytes in index order. The engine's own length comes from its ELF
 * headers, which is how program_kind tells a bare engine, a marked uninstaller (the engine plus a
 * 24-byte mark) and a package apart. read_payload checks every size and checksum before unpacking;
 * build_package writes the same layout the other way round.
 */
#include "installer/payload.h"

#include "platform/files.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <elf.h>

namespace installer {

namespace {

constexpr std::string_view trailer_magic = "QMPKG\x01\r\n";
constexpr std::string_view index_magic = "QMFILES1";
// The magic's 8 bytes plus six 8-byte numbers: 56 bytes.
constexpr std::size_t trailer_size = 8 * 7;
// The uninstaller's mark: the magic, then the engine's size and CRC-64.
constexpr std::string_view mark_magic = "QMUNI\x01\r\n";
// The magic, the engine size and the CRC-64, 8 bytes each: 24 bytes.
constexpr std::size_t mark_size = 8 * 3;
// 8 MiB, which the encoder records in the stream's header.
constexpr std::uint32_t dictionary_size = 8u << 20;

// Little-endian, lowest byte first, as Reader::number reads it back.
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A little-endian reader over bytes that refuses to read past their end.
class Reader {
  public:
    explicit Reader(std::span<std::uint8_t const> bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    std::size_t left() const { return m_bytes.size() - m_at; }

    // Assembles from the last byte down to the first, so bytes 01 02 give 0x0201. A short read
    // returns 0 and leaves the reader failed, so every later read fails too and only ok() needs
    // checking at the end.
    std::uint64_t number(int size)
    {
        if (!take(static_cast<std::size_t>(size)))
            return 0;
        std::uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) |
                    m_bytes[m_at - static_cast<std::size_t>(size) + static_cast<std::size_t>(i)];
        return value;
    }
    std::span<std::uint8_t const> bytes(std::size_t size)
    {
        if (!take(size))
            return {};
        return m_bytes.subspan(m_at - size, size);
    }

  private:
    // Compares against left() instead of adding to m_at, so a huge size cannot wrap the position.
    bool take(std::size_t size)
    {
        if (!m_ok || size > left()) {
            m_ok = false;
            return false;
        }
        m_at += size;
        return true;
    }

    std::span<std::uint8_t const> m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

struct Trailer {
    PackageLayout layout;
    std::uint64_t engine_crc = 0;
    std::uint64_t stream_crc = 0;
    std::uint64_t content_crc = 0;
};

std::uint64_t crc64(std::span<std::uint8_t const> bytes)
{
    return lzma_crc64(bytes.data(), bytes.size(), 0);
}

std::optional<Trailer> read_trailer(std::span<std::uint8_t const> file)
{
    if (file.size() < trailer_size)
        return std::nullopt;
    // The trailer is the last 56 bytes, and its magic comes first.
    auto tail = file.subspan(file.size() - trailer_size);
    if (!std::equal(trailer_magic.begin(), trailer_magic.end(), tail.begin()))
        return std::nullopt;
    Reader reader(tail.subspan(trailer_magic.size()));
    Trailer trailer;
    trailer.layout.engine_size = reader.number(8);
    trailer.layout.stream_size = reader.number(8);
    trailer.layout.content_size = reader.number(8);
    trailer.engine_crc = reader.number(8);
    trailer.stream_crc = reader.number(8);
    trailer.content_crc = reader.number(8);
    // The stream starts right after the engine.
    trailer.layout.stream_offset = trailer.layout.engine_size;
    auto const body = file.size() - trailer_size;
    // The stream must fill the whole gap between the engine and the trailer: in a 1000-byte file
    // the body is 944 bytes, so an engine size of 600 needs a stream size of exactly 344. Checking
    // engine_size first keeps the subtraction from wrapping.
    if (trailer.layout.engine_size > body ||
        trailer.layout.stream_size != body - trailer.layout.engine_size)
        return std::nullopt;
    return trailer;
}

// Whether the file is the engine of program_length bytes followed by its whole, unaltered mark.
bool is_marked_uninstaller(std::span<std::uint8_t const> file, std::size_t program_length)
{
    // The size must match exactly, so anything more or less than one mark after the engine is no
    // uninstaller.
    if (file.size() != program_length + mark_size)
        return false;
    auto mark = file.subspan(program_length);
    if (!std::equal(mark_magic.begin(), mark_magic.end(), mark.begin()))
        return false;
    Reader reader(mark.subspan(mark_magic.size()));
    auto engine_size = reader.number(8);
    auto engine_crc = reader.number(8);
    // Both the stored size and the CRC-64 of the engine bytes must match, so a mark copied onto
    // another engine is refused.
    return engine_size == program_length && engine_crc == crc64(file.first(program_length));
}

std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

Result<std::vector<std::uint8_t>> decompressed(std::span<std::uint8_t const> stream,
                                               std::size_t size)
{
    lzma_stream decoder = LZMA_STREAM_INIT;
    // A memory limit of UINT64_MAX lets the decoder take whatever the stream's dictionary asks
    // for.
    if (lzma_alone_decoder(&decoder, UINT64_MAX) != LZMA_OK)
        return fail(damaged_package_text());
    // One byte more than expected, so that a stream longer than stated shows, and the decoder
    // has room to read the end marker.
    std::vector<std::uint8_t> content(size + 1);
    decoder.next_in = stream.data();
    decoder.avail_in = stream.size();
    decoder.next_out = content.data();
    decoder.avail_out = content.size();
    auto result = lzma_code(&decoder, LZMA_FINISH);
    // Whole only when the stream's end was reached, exactly the spare byte is left unwritten and
    // no input remains: for a stated size of 100, the decoder must write exactly 100 of the 101
    // bytes.
    bool whole = result == LZMA_STREAM_END && decoder.avail_out == 1 && decoder.avail_in == 0;
    lzma_end(&decoder);
    if (!whole)
        return fail(damaged_package_text());
    // Drops the spare byte, leaving exactly the stated size.
    content.pop_back();
    return content;
}

Result<std::vector<std::uint8_t>> compressed(std::span<std::uint8_t const> content)
{
    lzma_options_lzma options;
    // lzma_lzma_preset returns true on failure. The preset's other settings are kept; only the
    // dictionary size and the literal and position bits are set.
    if (lzma_lzma_preset(&options, 6))
        return fail("LZMA preset 6 is not supported");
    options.dict_size = dictionary_size;
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    lzma_stream encoder = LZMA_STREAM_INIT;
    if (auto started = lzma_alone_encoder(&encoder, &options); started != LZMA_OK)
        return fail("LZMA encoder failed to start (" + std::to_string(started) + ")");
    // Sized by the library's bound for the content's size, then cut to what the encoder actually
    // wrote.
    std::vector<std::uint8_t> stream(lzma_stream_buffer_bound(content.size()));
    encoder.next_in = content.data();
    encoder.avail_in = content.size();
    encoder.next_out = stream.data();
    encoder.avail_out = stream.size();
    auto result = lzma_code(&encoder, LZMA_FINISH);
    stream.resize(stream.size() - encoder.avail_out);
    lzma_end(&encoder);
    // With LZMA_FINISH in a single call, any result other than LZMA_STREAM_END means the stream is
    // not complete.
    if (result != LZMA_STREAM_END)
        return fail("LZMA encoder failed (" + std::to_string(result) + ")");
    return stream;
}

std::vector<std::uint8_t> content_of(std::vector<PackedFile> const& files)
{
    // The index comes first: the magic, a u32 count, then for each file a u32 name length, the
    // name, a u32 mode and a u64 size. All file bytes follow in the same order, with no
    // separators.
    std::vector<std::uint8_t> content(index_magic.begin(), index_magic.end());
    put_u32(content, static_cast<std::uint32_t>(files.size()));
    for (auto const& file : files) {
        put_u32(content, static_cast<std::uint32_t>(file.name.size()));
        content.insert(content.end(), file.name.begin(), file.name.end());
        put_u32(content, file.mode);
        put_u64(content, file.bytes.size());
    }
    for (auto const& file : files)
        content.insert(content.end(), file.bytes.begin(), file.bytes.end());
    return content;
}

std::optional<std::vector<PackedFile>> files_of(std::span<std::uint8_t const> content)
{
    Reader reader(content);
    auto magic = reader.bytes(index_magic.size());
    if (!reader.ok() || !std::equal(magic.begin(), magic.end(), index_magic.begin()))
        return std::nullopt;
    // The count comes from the package; the loop also stops at the first failed read, so a count
    // larger than the index ends there.
    auto count = reader.number(4);
    std::vector<PackedFile> files;
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t i = 0; reader.ok() && i < count; ++i) {
        auto name = reader.bytes(reader.number(4));
        PackedFile file;
        file.name.assign(name.begin(), name.end());
        // Only the permission, set-id and sticky bits are kept.
        file.mode = static_cast<unsigned>(reader.number(4)) & 07777;
        sizes.push_back(reader.number(8));
        files.push_back(std::move(file));
    }
    for (std::size_t i = 0; reader.ok() && i < files.size(); ++i) {
        auto bytes = reader.bytes(sizes[i]);
        files[i].bytes.assign(bytes.begin(), bytes.end());
    }
    // Bytes left over after the last file also make the content invalid.
    if (!reader.ok() || reader.left() != 0)
        return std::nullopt;
    return files;
}

} // namespace

// The marked uninstaller is made here as a copy of the engine bytes, so the span need not outlive
// the call.
Payload::Payload(std::span<std::uint8_t const> engine, std::vector<PackedFile> files)
    : m_uninstaller(marked_uninstaller(engine)), m_engine_size(engine.size()),
      m_files(std::move(files))
{
}

PackedFile const* Payload::file(std::string_view name) const
{
    // The first file with that name; the pointer points into m_files and lives as long as the
    // Payload.
    auto found = std::ranges::find(m_files, name, &PackedFile::name);
    return found == m_files.end() ? nullptr : &*found;
}

std::string damaged_package_text()
{
    return "Пакет установки повреждён или загружен не полностью. Загрузите его заново.";
}

std::optional<std::size_t> elf_program_length(std::span<std::uint8_t const> bytes)
{
    Elf64_Ehdr header;
    if (bytes.size() < sizeof header)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Only 64-bit ELF is recognised; anything else is no engine.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    // The end is the furthest of the section header table, the program header table and each
    // segment's file bytes; whatever lies beyond it is taken as appended data. The result can
    // exceed the buffer, which the callers check.
    std::uint64_t end = header.e_shoff + std::uint64_t(header.e_shnum) * header.e_shentsize;
    end = std::max<std::uint64_t>(end, header.e_phoff +
                                           std::uint64_t(header.e_phnum) * header.e_phentsize);
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        auto at = header.e_phoff + std::uint64_t(i) * header.e_phentsize;
        // Each program header must lie inside bytes before it is copied.
        if (at + sizeof segment > bytes.size())
            return std::nullopt;
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        end = std::max<std::uint64_t>(end, segment.p_offset + segment.p_filesz);
    }
    return static_cast<std::size_t>(end);
}

std::optional<PackageLayout> package_layout(std::span<std::uint8_t const> bytes)
{
    auto trailer = read_trailer(bytes);
    if (!trailer)
        return std::nullopt;
    return trailer->layout;
}

std::vector<std::uint8_t> marked_uninstaller(std::span<std::uint8_t const> engine)
{
    std::vector<std::uint8_t> uninstaller(engine.begin(), engine.end());
    uninstaller.insert(uninstaller.end(), mark_magic.begin(), mark_magic.end());
    put_u64(uninstaller, engine.size());
    put_u64(uninstaller, crc64(engine));
    return uninstaller;
}

Result<ProgramKind> program_kind(std::string const& program_path)
{
    auto text = TRY(platform::read_file(program_path));
    auto file = bytes_of(text);
    auto program_length = elf_program_length(file);
    if (!program_length || *program_length > file.size())
        return fail(damaged_package_text());
    // Nothing follows the engine: a bare engine.
    if (*program_length == file.size())
        return ProgramKind::BareEngine;
    if (is_marked_uninstaller(file, *program_length))
        return ProgramKind::Uninstaller;
    // Anything else after the engine counts as a package here; read_payload checks that it is
    // whole.
    return ProgramKind::Package;
}

Result<Payload> read_payload(std::string const& program_path)
{
    auto text = TRY(platform::read_file(program_path));
    auto file = bytes_of(text);
    auto program_length = elf_program_length(file);
    // At least one byte must follow the engine.
    if (!program_length || *program_length >= file.size())
        return fail(damaged_package_text());

    auto trailer = read_trailer(file);
    // The trailer's engine size must agree with the ELF headers, so both ways of finding the
    // engine's end give the same answer.
    if (!trailer || trailer->layout.engine_size != *program_length)
        return fail(damaged_package_text());
    auto engine = file.first(trailer->layout.engine_size);
    auto stream = file.subspan(trailer->layout.stream_offset, trailer->layout.stream_size);
    // The engine's and the stream's checksums are compared before decompressing, and the content's
    // checksum after.
    if (crc64(engine) != trailer->engine_crc || crc64(stream) != trailer->stream_crc)
        return fail(damaged_package_text());
    auto content = TRY(decompressed(stream, trailer->layout.content_size));
    if (crc64(content) != trailer->content_crc)
        return fail(damaged_package_text());
    auto files = files_of(content);
    if (!files)
        return fail(damaged_package_text());
    return Payload(engine, std::move(*files));
}

Result<std::vector<std::uint8_t>> build_package(std::span<std::uint8_t const> engine,
                                                std::vector<PackedFile> const& files)
{
    // A nullopt result also differs from the size, so a non-ELF engine fails here, as does an
    // engine that already carries data after its end.
    if (elf_program_length(engine) != engine.size())
        return fail("the engine is not an ELF program alone");
    auto content = content_of(files);
    auto stream = TRY(compressed(content));
    std::vector<std::uint8_t> package(engine.begin(), engine.end());
    package.insert(package.end(), stream.begin(), stream.end());
    package.insert(package.end(), trailer_magic.begin(), trailer_magic.end());
    // The same order in which read_trailer reads them back.
    put_u64(package, engine.size());
    put_u64(package, stream.size());
    put_u64(package, content.size());
    put_u64(package, crc64(engine));
    put_u64(package, crc64(stream));
    put_u64(package, crc64(content));
    return package;
}

} // namespace installer

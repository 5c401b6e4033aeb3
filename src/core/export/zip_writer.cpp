#include "core/export/zip_writer.h"

#include <libdeflate.h>
#include <zip.h>

#include <ctime>
#include <limits>

#include "core/platform/error.h"

namespace bookloom {

namespace {

// minizip's file functions over a Stream: the stream is the one "file".
voidpf ZipOpen(voidpf opaque, const char*, int) { return opaque; }
uLong ZipRead(voidpf, voidpf stream, void* buf, uLong size) {
  return static_cast<uLong>(static_cast<Stream*>(stream)->Read(buf, size));
}
uLong ZipWrite(voidpf, voidpf stream, const void* buf, uLong size) {
  try {
    return static_cast<uLong>(static_cast<Stream*>(stream)->Write(buf, size));
  } catch (...) {
    return 0;
  }
}
long ZipTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<Stream*>(stream)->Position()); }
long ZipSeek(voidpf, voidpf stream, uLong offset, int origin) {
  auto* s = static_cast<Stream*>(stream);
  try {
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->Position();
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->Size();
    s->Seek(base + offset);
    return 0;
  } catch (...) {
    return -1;
  }
}
int ZipClose(voidpf, voidpf) { return 0; }
int ZipError(voidpf, voidpf) { return 0; }

}  // namespace

ZipEntryData PrepareZipEntry(std::span<const std::uint8_t> content, int level) {
  ZipEntryData entry;
  entry.size = content.size();
  entry.crc = libdeflate_crc32(0, content.data(), content.size());
  if (level > 0 && !content.empty()) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(level > 12 ? 12 : level);
    if (!c) throw Error("Out of memory");
    entry.data.resize(libdeflate_deflate_compress_bound(c, content.size()));
    const std::size_t n = libdeflate_deflate_compress(c, content.data(), content.size(), entry.data.data(),
                                                      entry.data.size());
    libdeflate_free_compressor(c);
    if (n > 0 && n < content.size()) {
      entry.data.resize(n);
      return entry;
    }
  }
  entry.data.assign(content.begin(), content.end());
  entry.stored = true;
  return entry;
}

struct ZipWriter::State {
  Stream* out = nullptr;
  zipFile zip = nullptr;
  zip_fileinfo info{};
};

ZipWriter::ZipWriter(Stream& out, std::int64_t unix_time) : state_(std::make_unique<State>()) {
  state_->out = &out;
  zlib_filefunc_def functions{};
  functions.zopen_file = ZipOpen;
  functions.zread_file = ZipRead;
  functions.zwrite_file = ZipWrite;
  functions.ztell_file = ZipTell;
  functions.zseek_file = ZipSeek;
  functions.zclose_file = ZipClose;
  functions.zerror_file = ZipError;
  functions.opaque = &out;
  state_->zip = zipOpen2(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
  if (!state_->zip) throw Error("Cannot create the archive");
  // MS-DOS times start in 1980.
  std::time_t t = static_cast<std::time_t>(unix_time < 315532800 ? 315532800 : unix_time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  state_->info.tmz_date.tm_sec = static_cast<uInt>(tm.tm_sec);
  state_->info.tmz_date.tm_min = static_cast<uInt>(tm.tm_min);
  state_->info.tmz_date.tm_hour = static_cast<uInt>(tm.tm_hour);
  state_->info.tmz_date.tm_mday = static_cast<uInt>(tm.tm_mday);
  state_->info.tmz_date.tm_mon = static_cast<uInt>(tm.tm_mon);
  state_->info.tmz_date.tm_year = static_cast<uInt>(tm.tm_year + 1900);
}

ZipWriter::~ZipWriter() {
  if (state_->zip) zipClose(state_->zip, nullptr);
}

void ZipWriter::Add(const std::string& name, const ZipEntryData& entry) {
  const std::string failed = "Cannot write " + name + " to the archive";
  if (entry.size > std::numeric_limits<std::uint32_t>::max() || entry.data.size() > std::numeric_limits<uInt>::max())
    throw Error(failed + ": members of 4 GiB or more are not supported");
  if (zipOpenNewFileInZip2(state_->zip, name.c_str(), &state_->info, nullptr, 0, nullptr, 0, nullptr,
                           entry.stored ? 0 : Z_DEFLATED, entry.stored ? 0 : 9, /*raw=*/1) != ZIP_OK)
    throw Error(failed);
  if (!entry.data.empty() &&
      zipWriteInFileInZip(state_->zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) != ZIP_OK)
    throw Error(failed);
  if (zipCloseFileInZipRaw(state_->zip, static_cast<uLong>(entry.size), entry.crc) != ZIP_OK) throw Error(failed);
}

void ZipWriter::Close() {
  zipFile zip = state_->zip;
  state_->zip = nullptr;
  if (zipClose(zip, nullptr) != ZIP_OK) throw Error("Cannot write the archive's directory");
}

}  // namespace bookloom

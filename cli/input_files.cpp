/*
 * Words this tool's reasons for a failed file read and loads a picture. LoadPicture picks the
 * reader from the name's extension, reads the whole file up to picture::kMaxFileBytes, and hands
 * the bytes to the decoder. A read failure is put into words by ReadProblem.
 */
#include "cli/input_files.h"

#include <cerrno>
#include <system_error>

namespace cli {

namespace {

std::string SystemReason(int error) { return std::generic_category().message(error); }

}  // namespace

std::string ReadProblem(const files::ReadResult& read) {
  switch (read.status) {
    case files::ReadStatus::Ok:
      break;
    case files::ReadStatus::CannotOpen:
    case files::ReadStatus::CannotRead:
      return SystemReason(read.error);
    case files::ReadStatus::NotRegular:
      // A NotRegular result may carry no system error (0); the fixed wording is used then.
      return read.error != 0 ? SystemReason(read.error) : "not a regular file";
    case files::ReadStatus::TooLarge:
      return "file too large";
    case files::ReadStatus::OutOfMemory:
      return "out of memory";
  }
  // Ok, and any status outside the cases above, gives an empty text.
  return {};
}

picture::LoadResult LoadPicture(const std::string& path, picture::Raster& working) {
  const picture::Format format = picture::FormatForExtension(picture::PictureExtension(path));
  // Like LoadPictureFile: a name without a reader loads nothing and reads nothing.
  if (format == picture::Format::None) return {};
  files::FileBytes bytes;
  const files::ReadResult read = files::ReadWholeFile(path, picture::kMaxFileBytes, bytes);
  if (!read.ok()) return {false, ReadProblem(read)};
  return picture::LoadPictureData(format, bytes.bytes(), working);
}

}  // namespace cli

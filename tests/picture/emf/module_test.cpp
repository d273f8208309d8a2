// The metafile player as a module (picture/emf/module.h) against the player
// linked in: the same outcome and the same pixels for the same file, the
// module making its own QGuiApplication for text; and nothing touched for a
// caller of another build.
#include "picture/emf/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture/emf/player.h"
#include "picture/raster.h"

namespace {

using picture::LoadResult;
using picture::Raster;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

picture::MetafileEntry Entry() {
  void* module = ::dlopen(DOTRELIEF_METAFILE_PLAYER, RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << ::dlerror();
  if (module == nullptr) return nullptr;
  return reinterpret_cast<picture::MetafileEntry>(::dlsym(module, picture::kMetafileEntryName));
}

// A raster a failed load must leave as it was.
Raster Before() {
  Raster r(2, 3);
  r.Fill({128, 128, 128});
  return r;
}

// First the module, in a process with no GUI application (as in the
// command-line tool); then the player linked in, with one.
TEST(EmfModule, PlaysAsThePlayerLinkedIn) {
  const std::string dir = std::string(DOTRELIEF_FIXTURES) + "/emf/";
  const char* const files[] = {
      "libuemf_test_mm_text_ref.emf",                // text
      "libemf2svg_test-013.emf",                     // shapes
      "damaged/selfmade_drawing_bad_signature.emf",  // fails
  };
  const picture::MetafileEntry play = Entry();
  ASSERT_NE(play, nullptr);
  std::vector<LoadResult> results;
  std::vector<Raster> rasters;
  for (const char* file : files) {
    const std::vector<std::uint8_t> bytes = ReadFile(dir + file);
    rasters.push_back(Before());
    results.emplace_back();
    EXPECT_EQ(
        play(picture::kMetafileBuild, bytes.data(), bytes.size(), &rasters.back(), &results.back()),
        picture::kMetafilePlayed);
  }
  ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the module's application outlived the call";

  int argc = 1;
  char name[] = "emf_module_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  for (std::size_t i = 0; i < std::size(files); ++i) {
    SCOPED_TRACE(files[i]);
    Raster direct = Before();
    const LoadResult expected = picture::LoadEmf(ReadFile(dir + files[i]), direct);
    EXPECT_EQ(results[i].ok, expected.ok);
    EXPECT_EQ(results[i].error, expected.error);
    EXPECT_TRUE(rasters[i] == direct);
  }
  EXPECT_FALSE(results.back().ok);
}

TEST(EmfModule, CallerOfAnotherBuildIsRefusedAndNothingTouched) {
  const picture::MetafileEntry play = Entry();
  ASSERT_NE(play, nullptr);
  const std::vector<std::uint8_t> bytes =
      ReadFile(std::string(DOTRELIEF_FIXTURES) + "/emf/libemf2svg_test-013.emf");
  Raster working = Before();
  LoadResult result{true, "untouched"};
  EXPECT_EQ(play("dotrelief 0.0.0 another compiler", bytes.data(), bytes.size(), &working, &result),
            picture::kMetafileOtherBuild);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.error, "untouched");
  EXPECT_TRUE(working == Before());
}

}  // namespace

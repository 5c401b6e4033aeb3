// The tool's copy of the runtime, its icon slot, and the UI's text keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/appearance/toolbar_commands.h"
#include "reader/resource/runtime_resource.h"
#include "core/platform/text.h"
#include "core/platform/stream.h"
#include "reader/embedded_files.h"
#include "reader/icon_slot.h"
#include "reader/reader_config.h"
#include "reader/reader_texts.h"
#include "support/test_support.h"

namespace bookloom::reader {
namespace {

TEST(RuntimeResource, holds_the_runtime_with_its_icon_image_at_the_offset) {
  MemoryStream stream;
  stream.WriteBytes("old content");
  LoadExeResource("ebook", stream);
  EXPECT_EQ(stream.Position(), 0u);
  const Bytes& image = stream.Data();
  ASSERT_GT(image.size(), IconImageOffset() + kIconImageSize);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 4, "\x7F" "ELF"));
  // The slot holds a 32 x 32 icon image: header size 40, width 32, height 64, 8 bits.
  const std::uint8_t* slot = image.data() + IconImageOffset();
  EXPECT_EQ(slot[0], 40);
  EXPECT_EQ(slot[4], 32);
  EXPECT_EQ(slot[8], 64);
  EXPECT_EQ(slot[14], 8);
  // It is the icon this test program carries in its own slot (the same build).
  const auto own = IconSlotImage();
  EXPECT_TRUE(std::equal(own.begin(), own.end(), slot));
  // The marker stands right before it, once.
  const auto& marker = kIconSlotMarker;
  EXPECT_TRUE(std::equal(marker.begin(), marker.end(), slot - marker.size()));
  EXPECT_EQ(std::search(slot, image.data() + image.size(), marker.begin(), marker.end()), image.data() + image.size());
  EXPECT_ERROR_MSG(LoadExeResource("OTHER", stream), "Resource OTHER not found");
}

TEST(RuntimeResource, carries_the_shipped_icon) {
  const Bytes ico = ReadFileBytes(std::string(BOOKLOOM_SOURCE_DIR) + "/resources/Default.ico");
  const auto image = IconSlotImage();
  ASSERT_GT(ico.size(), 22u);
  // A one-image icon file: its image follows the 22 header bytes.
  EXPECT_TRUE(std::search(ico.begin(), ico.end(), image.begin(), image.end()) != ico.end());
  const auto file = IconSlotAsIconFile();
  EXPECT_EQ(file[4], 1);
  EXPECT_EQ(file[18], 22);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + 22));
}

TEST(ReaderTexts, the_ui_asks_for_exactly_the_declared_keys) {
  // Every module of the UI.
  std::stringstream script;
  for (const auto& entry : std::filesystem::directory_iterator(BOOKLOOM_READER_UI_DIR)) {
    if (entry.path().extension() != ".js") continue;
    std::ifstream in(entry.path());
    script << in.rdbuf();
  }
  const std::string text = script.str();
  ASSERT_FALSE(text.empty());
  const std::set<std::string_view> keys(kReaderTextKeys.begin(), kReaderTextKeys.end());
  std::set<std::string> used;
  const std::regex call(R"(\bt\('([^']+)')");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
    used.insert((*it)[1].str());
  // The tab captions, the commands' tooltips and their default labels are
  // looked up through tables.
  for (const char* key : {"Contents", "Search", "Bookmarks", "Index"}) used.insert(key);
  const std::regex tip(R"(\b[a-z]+: \['([^']+)')");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), tip); it != std::sregex_iterator(); ++it)
    used.insert((*it)[1].str());
  for (const ToolbarCommand& command : kToolbarCommands) used.insert(std::string(command.label));
  // The server's own pages (the page of an address not in the book) show texts too.
  std::ifstream server_source(std::string(BOOKLOOM_SOURCE_DIR) + "/src/reader/reader_app.cpp");
  const std::string server_text((std::istreambuf_iterator<char>(server_source)), std::istreambuf_iterator<char>());
  const std::regex server_call(R"re(\bText\("([^"]+)"\))re");
  for (auto it = std::sregex_iterator(server_text.begin(), server_text.end(), server_call); it != std::sregex_iterator(); ++it)
    used.insert((*it)[1].str());
  EXPECT_GT(used.size(), 15u);
  for (const std::string& key : used) EXPECT_TRUE(keys.count(key)) << key << " is not in kReaderTextKeys";
  for (const std::string_view key : keys) EXPECT_TRUE(used.count(std::string(key))) << key << " is never shown";
  // The UI is embedded, and so are the node pictures.
  EXPECT_NE(FindEmbedded("reader.js"), nullptr);
  EXPECT_NE(FindEmbedded("index.html"), nullptr);
  EXPECT_NE(FindEmbedded("nodes/node7.bmp"), nullptr);
  EXPECT_EQ(FindEmbedded("../reader.js"), nullptr);
}

TEST(ReaderTexts, every_shipped_language_translates_every_text_of_the_reader) {
  for (const char* name : {"German.ini", "Chinese.ini"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadFileBytes(std::string(BOOKLOOM_SOURCE_DIR) + "/resources/language/" + name);
    const ReaderLanguage language = ParseReaderLanguage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    EXPECT_GT(language.codepage, 0);
    for (const std::string_view key : kReaderTextKeys)
      EXPECT_TRUE(language.texts.count(UpperName(key))) << key << " is not translated";
  }
}

}  // namespace
}  // namespace bookloom::reader

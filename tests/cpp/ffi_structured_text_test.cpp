// tarvik_parse writes the structured form straight from the reader, without the model's
// records. It must give exactly the text that write_structured gives for the messages the
// reader returns, for every kind of block and every kind of value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/structured.h"
#include "parser/parser.h"
#include "tarvik.h"

namespace tarvik {
namespace {

// What tarvik_parse returns for `text`, or "(null)".
std::string exported(const std::string& text) {
  char* out = tarvik_parse(text.c_str());
  std::string result = out ? out : "(null)";
  tarvik_free_string(out);
  return result;
}

// What the model's route gives: the reader, then write_structured.
std::string through_the_model(const std::string& text) {
  auto messages = Parser{}.read_messages(text);
  return messages ? write_structured(messages.value()) : "(null)";
}

std::vector<std::filesystem::path> notation_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(TARVIK_TEST_DATA) / "notation")) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  return files;
}

TEST(StructuredText, EveryNotationFileGivesTheModelsText) {
  const auto files = notation_files();
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(exported(text.str()), through_the_model(text.str())) << file;
  }
}

// Texts of every block kind with values that need escapes, empty values, non-ASCII text,
// records of any width, and sometimes a malformed line that fails the whole text.
std::string random_notation(std::mt19937& rng) {
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const char* const values[] = {"a", "_", "", "x\"y", "back\\slash", "tab\there", "\x01",
                                "caf\xc3\xa9", "42", "-1.5", "[1,2]", "null", "  padded  "};
  auto value = [&] { return std::string(values[pick(std::size(values))]); };
  auto record = [&](std::size_t width) {
    std::string line;
    for (std::size_t i = 0; i < width; ++i) line += (i ? "|" : "") + value();
    return line + "\n";
  };
  std::string text;
  for (std::size_t block = pick(6); block > 0; --block) {
    switch (pick(6)) {
      case 0:
        text += "[SCHEMA:t" + std::to_string(pick(3)) + "]\na:int|b:str|c:@u.ID\n";
        break;
      case 1: {
        text += "[DATA]\n";
        const std::size_t width = pick(2) ? 3 : 1 + pick(4);
        for (std::size_t r = pick(5); r > 0; --r) text += record(width);
        break;
      }
      case 2:
        text += "[CALL]\n[f" + value() + "]\n";
        for (std::size_t r = pick(4); r > 0; --r) text += "k" + value() + ":" + value() + "\n";
        break;
      case 3:
        text += "[RESULT]\n[n:int|s:str]\n";
        for (std::size_t r = pick(4); r > 0; --r) text += record(1 + pick(3));
        text += pick(2) ? "[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
                        : "[STATUS:str]\nERROR\n[ERROR:str]\nit " + value() + " failed\n";
        break;
      case 4:
        text += "[FUNCTIONS]\n[g]\nDESC[d" + value() + "]\nIN[x:int*]\nOUT[y:str]\n";
        break;
      default:
        text += pick(4) ? "\nnote " + value() + "\n" : "[CALL]\nno brackets\n";
    }
  }
  return text;
}

TEST(StructuredText, GeneratedTextsGiveTheModelsText) {
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_notation(rng);
    ASSERT_EQ(exported(text), through_the_model(text)) << text;
  }
}

}  // namespace
}  // namespace tarvik

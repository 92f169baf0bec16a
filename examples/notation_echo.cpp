// Reads a notation file, lists the messages it holds and writes each one back as notation.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "model/message.h"
#include "parser/parser.h"
#include "writer/writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: notation_echo FILE\n";
    return 2;
  }
  // Binary mode passes the file's bytes to the parser unchanged, with no newline translation.
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::cerr << "cannot open " << argv[1] << "\n";
    return 2;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();

  // Exit code 1 means the parser refused the text; 2 is kept for bad usage or an unopenable file.
  auto messages = tarvik::Parser{}.read_messages(text);
  if (!messages) {
    std::cerr << "error: " << messages.error().message() << "\n";
    return 1;
  }
  std::cout << messages.value().size() << " messages:\n";
  for (const auto& message : messages.value()) {
    // index() is the position of the message's alternative in the variant, so kKindNames must list
    // names in the same order.
    std::cout << "\n-- " << tarvik::kKindNames[message.index()] << " --\n"
              << tarvik::write_message(message);
  }
  return 0;
}

#include "source_corpus.h"

#include <random>

namespace gorvane::bench {

std::string MakeSourceText(std::size_t size) {
  static const char* const kPieces[] = {
      "/*\r\n * Copyright notice and a licence paragraph that runs for a few lines,\r\n"
      " * the way most files start.\r\n */\r\n",
      "#include <vector>\r\n#include \"widget/frame.h\"\r\n",
      "// Returns the number of frames that are still waiting for a repaint.\r\n",
      "static int CountPending(const std::vector<Frame*>& frames, int limit) {\r\n",
      "\tint count = 0;  // frames seen so far\r\n",
      "\tfor (const Frame* f : frames) {\r\n\t\tif (f->dirty && f->id < limit) ++count;\r\n\t}\r\n",
      "    return count; /* never more than limit */\r\n}\r\n\r\n",
      "  const char* kName = \"http://example.com/path\"; // the service address\r\n",
      "  printf(\"%d, %s\\n\", value, name);\r\n",
      "  std::string s = R\"json({\"a\": 1, \"b\": [2, 3]})json\";\r\n",
      "  char sep = ',';  // field separator\r\n",
      "  long big = 1'000'000L;\r\n",
      "\r\n\r\n",
      "class Widget : public Base {\r\n public:\r\n  explicit Widget(int w, int h) : w_(w), h_(h) {}\r\n"
      "  int area() const { return w_ * h_; }  // cached later\r\n\r\n private:\r\n  int w_, h_;\r\n};\r\n",
      "/// Doxygen comment for the next function.\r\n/// @param x the input\r\n",
      "#define MAX_ITEMS 128 /* upper bound */\r\n",
      "    if (a == b) {   \r\n        call(a ,  b , c);\r\n    }\r\n",
  };
  std::mt19937 rng(42);
  std::string text;
  text.reserve(size + 512);
  while (text.size() < size) text += kPieces[rng() % std::size(kPieces)];
  text.resize(size);
  return text;
}

}  // namespace gorvane::bench

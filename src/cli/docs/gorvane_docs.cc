// Writes the manual pages and shell completions from the option table:
//   gorvane_docs OUTPUT_FOLDER VERSION DATE
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/docs/completions.h"
#include "cli/docs/manual_page.h"

int main(int argc, char** argv) {
  using namespace gorvane::cli::docs;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER VERSION DATE\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1], version = argv[2], date = argv[3];
  // All the texts are built here, before the loop opens its first file.
  const std::pair<const char*, std::string> files[] = {
      {"gorvane.1", ManualPage(Language::kEnglish, version, date)},
      {"gorvane.zh_CN.1", ManualPage(Language::kChinese, version, date)},
      {"gorvane.bash", BashCompletion()},
      {"_gorvane", ZshCompletion()},
      {"gorvane.fish", FishCompletion()},
  };
  for (const auto& [name, text] : files) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes what is still buffered, so that a write failing this late, on a full disk
    // for example, shows in the test below. A failed open is caught there too, as the stream stays
    // in its error state.
    out.close();
    if (!out) {
      std::fprintf(stderr, "gorvane_docs: cannot write %s\n", path.c_str());
      // Files written earlier in the list stay in the folder.
      return 1;
    }
  }
  return 0;
}

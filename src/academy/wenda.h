#pragma once

// wenda.ini, the index of the stock academy: a [list] section with the number
// of pages, the catalogue and the service's root address, and one section per
// page ("p1", "p2", ...) with its category, title, text and picture. All
// reads go through the program's GetIniValue with IniBaseName "wenda".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::core {
struct LocalStore;
}

namespace rongfan::academy {

inline constexpr const char* kWendaBaseName = "wenda";
inline constexpr const char* kWendaFileName = "wenda.ini";

// The built-in pictures "local1" to "local8".
inline constexpr int kBuiltinPictureCount = 8;
inline constexpr int kBuiltinPictureWidth = 701;  // pixels
inline constexpr int kBuiltinPictureHeight = 467;

// Page layout in twips: the picture starts below the title, the text below
// the picture and runs to the bottom of the content frame.
inline constexpr int kPictureTop = 870;
inline constexpr int kTextGap = 20;
inline constexpr int kTextBottom = 9810;

// The service's site and "/" (core::serviceSite).
std::string serviceRoot(std::string_view serviceHost);

// DataDir + "wenda.ini".
std::string wendaPath(const std::string& dataDir);

// The built-in wenda.ini (GBK, CR LF) with its [list] host set to the root
// of this service; empty when the program carries no copy.
std::string builtinWenda(std::string_view serviceHost);

// Writes the built-in copy over DataDir + "wenda.ini". False when there is no
// copy or the folder cannot be written.
bool writeBuiltinWenda(const std::string& dataDir, std::string_view serviceHost);

// Points the store at wenda.ini for a series of reads and back at zhibiao.ini
// afterwards, which the main window's redraw reads without setting it.
class WendaReads {
 public:
  explicit WendaReads(core::LocalStore& store);
  ~WendaReads();
  WendaReads(const WendaReads&) = delete;
  WendaReads& operator=(const WendaReads&) = delete;

 private:
  core::LocalStore& store_;
};

// A whole number written in decimal, blanks around it allowed ("12", " 3",
// "+4", "-1"); no value for anything else ("", "2.5", "3页", "abc") or when
// it does not fit an int.
std::optional<int> wholeNumber(std::string_view text);

// The number at the start of the text, as the original's Val() read one and
// cut to a whole number: leading blanks and a sign, then digits up to the
// first other character; 0 when there are none ("3.png" gives 3, "x" 0).
int leadingNumber(std::string_view text);

// The [list] section, as the catalogue set-up reads it.
struct ListSection {
  // [list] "p" and "host" were both present; otherwise the built-in copy was
  // written over the file before the catalogue was read.
  bool usable = false;
  std::string pages;               // [list] "p"
  std::string host;                // [list] "host"
  std::vector<std::string> items;  // [list] "mulu" split at ",", in order
};

// Steps 1 to 4 of the catalogue set-up: writes the built-in copy when the
// file is missing, reads p and host, writes the built-in copy over a file
// whose p or host is empty or whose p is no whole number above 0, then reads
// the catalogue.
ListSection readListSection(core::LocalStore& store, std::string_view serviceHost);

// The last page the window pages to: the page count box's number when it is
// a whole number above 0, else the number of catalogue items (at least 1).
int lastPage(std::string_view pageCountText, std::size_t catalogueSize);

struct CatalogueEntry {
  int page = 0;
  std::string heading;  // the page's category, [pN] "mulu"
};

// The catalogue entries for the items in order. An item that names no page
// from 1 to lastPage (not a whole number, or outside) is left out, so every
// entry leads to a page and no section is made up for a wrong item.
std::vector<CatalogueEntry> readCatalogue(core::LocalStore& store,
                                          const std::vector<std::string>& items, int lastPage);

// "  " + piece + CR LF for each piece of the text split at "<br>"; an empty
// text gives an empty result.
std::string pageText(std::string_view neirong);

// What page n shows.
struct Page {
  std::string heading;  // " " + [pN] "mulu"
  std::string title;    // " " + [pN] "biaoti"
  std::string text;     // pageText([pN] "neirong1")
  std::string picture;  // [pN] "tupian1"
  // The picture name contains "local": a built-in picture, number
  // leadingNumber(name without "local"); it names a picture only from 1 to 8.
  bool builtinPicture = false;
  int builtinNumber = 0;
  int pictureHeight = 0;  // twips: [pN] "tupian_h" (default 1000) times 15, not below 0
  int textTop = 0;        // 890 + pictureHeight
  int textHeight = 0;     // 9810 - textTop, not below 0

  bool hasBuiltinPicture() const {
    return builtinPicture && builtinNumber >= 1 && builtinNumber <= kBuiltinPictureCount;
  }
};

// Reads section "p" + page. A page without a section reads as defaults and
// leaves empty keys for it in the file, as every read with a default does.
Page readPage(core::LocalStore& store, int page);

// The remote picture page: host (ending in "/") + "img.asp?src=" + name.
std::string remotePictureUrl(std::string_view host, std::string_view picture);

}  // namespace rongfan::academy

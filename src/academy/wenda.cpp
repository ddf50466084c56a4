/*
 * Locates, repairs and reads wenda.ini. readListSection writes the built-in copy when the file is
 * missing or its [list] p or host is unusable, so it should run before readCatalogue and readPage.
 * Every read goes through a WendaReads object, which points the shared LocalStore at wenda for as
 * long as it lives and back at zhibiao when it is destroyed. readPage turns a page section into a
 * Page whose picture height and text position are in twips.
 */
#include "academy/wenda.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <filesystem>
#include <system_error>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/ini_store.h"
#include "core/system_text.h"

namespace rongfan::academy {

namespace {

// Only space and tab count as blanks, so trimmed and leadingNumber treat a newline or other
// whitespace as an ordinary character.
constexpr std::string_view kBlanks = " \t";

// An all-blank or empty text gives an empty view; the result points into the input, so the input
// must outlive it.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// Adjacent separators give empty pieces and a text without the separator gives one piece, for
// example "1,,3" at "," gives "1", "" and "3".
std::vector<std::string> split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string sectionName(int page) { return "p" + std::to_string(page); }

// The error_code overload makes a missing path or an unreadable folder give false instead of
// throwing.
bool fileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(core::pathFromUtf8(path), error);
}

}  // namespace

std::string serviceRoot(std::string_view serviceHost) {
  return "http://" + std::string(serviceHost) + "/";
}

std::string wendaPath(const std::string& dataDir) { return dataDir + kWendaFileName; }

std::string builtinWenda(std::string_view serviceHost) {
  const auto bytes = core::embeddedFile(kWendaFileName);
  if (!bytes) return {};
  std::string file(*bytes);
  // The copy names the default service; the one in use may be elsewhere.
  const std::size_t list = file.find("[list]");
  if (list == std::string::npos) return file;
  // Searching only after "[list]" leaves any host key in an earlier section alone, and the leading
  // CR LF stops a key such as "xhost=" from matching.
  const std::size_t key = file.find("\r\nhost=", list);
  if (key == std::string::npos) return file;
  // 7 is the length of "\r\nhost=", so value is the first byte after "="; the value runs to the
  // next CR LF, or to the end of the file on a last line.
  const std::size_t value = key + 7;
  std::size_t end = file.find("\r\n", value);
  if (end == std::string::npos) end = file.size();
  file.replace(value, end - value, serviceRoot(serviceHost));
  return file;
}

bool writeBuiltinWenda(const std::string& dataDir, std::string_view serviceHost) {
  const std::string bytes = builtinWenda(serviceHost);
  // An empty copy means the program carries none, so nothing is written and any existing file is
  // kept.
  if (bytes.empty()) return false;
  return core::writeFileAtomically(wendaPath(dataDir), bytes);
}

WendaReads::WendaReads(core::LocalStore& store) : store_(store) {
  store_.IniBaseName = kWendaBaseName;
}

WendaReads::~WendaReads() { store_.IniBaseName = "zhibiao"; }

std::optional<int> wholeNumber(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  // from_chars reports a value that does not fit an int as an error, and a stop before the end (as
  // in "2.5") fails the end check; either gives no value.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int leadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && kBlanks.find(text[i]) != std::string_view::npos) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at INT_MAX on every digit keeps the long long from overflowing, so "99999999999"
    // gives INT_MAX and "-99999999999" gives -INT_MAX.
    value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
  }
  return static_cast<int>(negative ? -value : value);
}

ListSection readListSection(core::LocalStore& store, std::string_view serviceHost) {
  const std::string path = wendaPath(store.DataDir);
  // If this write fails, the reads below find nothing and return their empty defaults.
  if (!fileExists(path)) writeBuiltinWenda(store.DataDir, serviceHost);

  WendaReads reads(store);
  ListSection list;
  list.pages = store.GetIniValue("list", "p", "");
  list.host = store.GetIniValue("list", "host", "");
  const std::optional<int> pages = wholeNumber(list.pages);
  list.usable = !list.host.empty() && pages && *pages >= 1;
  // pages and host keep the values that were read before the rewrite, but the catalogue below is
  // read from the freshly written copy.
  if (!list.usable) writeBuiltinWenda(store.DataDir, serviceHost);

  const std::string catalogue = store.GetIniValue("list", "mulu", "");
  // Skipping the split on an empty value leaves items empty instead of holding one empty item.
  if (!catalogue.empty()) list.items = split(catalogue, ",");
  return list;
}

int lastPage(std::string_view pageCountText, std::size_t catalogueSize) {
  if (const std::optional<int> count = wholeNumber(pageCountText); count && *count >= 1) {
    return *count;
  }
  // For example, "12" gives 12, while "0" or "abc" gives 5 with five catalogue items and 1 with
  // none.
  return static_cast<int>(std::clamp<std::size_t>(catalogueSize, 1, INT_MAX));
}

std::vector<CatalogueEntry> readCatalogue(core::LocalStore& store,
                                          const std::vector<std::string>& items, int last) {
  WendaReads reads(store);
  std::vector<CatalogueEntry> entries;
  for (const std::string& item : items) {
    const std::optional<int> page = wholeNumber(item);
    // With last 10, "3" is kept while "0", "11" and "x" are skipped; duplicates are kept, each as
    // its own entry.
    if (!page || *page < 1 || *page > last) continue;
    entries.push_back({*page, store.GetIniValue(sectionName(*page), "mulu", "")});
  }
  return entries;
}

std::string pageText(std::string_view neirong) {
  if (neirong.empty()) return {};
  std::string text;
  // For example, "a<br>b" gives "  a\r\n  b\r\n".
  for (const std::string& piece : split(neirong, "<br>")) text += "  " + piece + "\r\n";
  return text;
}

Page readPage(core::LocalStore& store, int page) {
  WendaReads reads(store);
  const std::string section = sectionName(page);
  Page p;
  p.heading = " " + store.GetIniValue(section, "mulu", "");
  p.title = " " + store.GetIniValue(section, "biaoti", "");
  p.text = pageText(store.GetIniValue(section, "neirong1", ""));
  p.picture = store.GetIniValue(section, "tupian1", "");
  // leadingNumber lets "300px" read as 300 and junk as 0; each pixel counts as 15 twips, so the
  // default 1000 gives 15000 and a negative value gives 0.
  const int pixels = leadingNumber(store.GetIniValue(section, "tupian_h", "1000"));
  // Beyond this the page would not fit any screen; it also keeps the twips in range.
  p.pictureHeight = std::clamp(pixels, 0, 100000) * 15;

  // Every "local" is erased before the number is read, so "local3" gives 3 and "local12.jpg" gives
  // 12, which hasBuiltinPicture rejects.
  if (p.picture.find("local") != std::string::npos) {
    p.builtinPicture = true;
    std::string number = p.picture;
    for (std::size_t at; (at = number.find("local")) != std::string::npos;) number.erase(at, 5);
    p.builtinNumber = leadingNumber(number);
  }
  // For example, 200 pixels gives 3000 twips, a text top of 870 + 20 + 3000 = 3890 and a text
  // height of 9810 - 3890 = 5920; a taller picture can leave a height of 0.
  p.textTop = kPictureTop + kTextGap + p.pictureHeight;
  p.textHeight = std::max(0, kTextBottom - p.textTop);
  return p;
}

// host is used as given, so it must already end in "/", as serviceRoot's result does.
std::string remotePictureUrl(std::string_view host, std::string_view picture) {
  return std::string(host) + "img.asp?src=" + std::string(picture);
}

}  // namespace rongfan::academy

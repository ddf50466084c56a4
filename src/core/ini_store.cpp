#include "core/ini_store.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <unordered_map>
#include <utility>

#include "core/data_file.h"
#include "core/gbk.h"

namespace rongfan::core {
namespace {

// The program read values through a 500-byte buffer, one byte of it the NUL.
constexpr std::size_t kMaxValueBytes = 499;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && isBlank(s[begin])) ++begin;
  while (end > begin && isBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds ASCII letters only. The second byte of a double-byte character may
// look like a letter (0x41..0x5A are GBK trail bytes) and must stay as it is,
// or two different Chinese characters would match.
std::string foldCase(std::string_view gbk) {
  std::string out(gbk);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = gbkCharLength(out, i);
    if (n == 1) out[i] = lowerAscii(out[i]);
    i += n;
  }
  return out;
}

// foldCase(text) == folded, without building the folded copy.
bool equalsFolded(std::string_view text, std::string_view folded) {
  if (text.size() != folded.size()) return false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = gbkCharLength(text, i);
    if (n == 1) {
      if (lowerAscii(text[i]) != folded[i]) return false;
    } else if (text[i] != folded[i] || text[i + 1] != folded[i + 1]) {
      return false;
    }
    i += n;
  }
  return true;
}

struct Line {
  std::size_t start;  // first byte
  std::size_t end;    // end of the text, before CR LF or LF
  std::size_t next;   // start of the following line
};

template <class Fn>
void forEachLine(std::string_view bytes, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const void* lf = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
    const std::size_t lfPos =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) : bytes.size();
    std::size_t end = lfPos;
    if (end > pos && bytes[end - 1] == '\r') --end;
    const std::size_t next = lf ? lfPos + 1 : bytes.size();
    if (!fn(Line{pos, end, next})) return;
    pos = next;
  }
}

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // trimmed, for a key line
};

ParsedLine parseLine(std::string_view text) {
  const std::string_view t = trimBlanks(text);
  if (!t.empty() && t.front() == '[') {
    // The last "]" closes the name: "]" can also be the second byte of a
    // Chinese character inside it.
    const std::size_t close = t.rfind(']');
    if (close != std::string_view::npos && close > 0) {
      return {LineKind::Section, trimBlanks(t.substr(1, close - 1)), {}};
    }
  }
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {};
  return {LineKind::Key, trimBlanks(t.substr(0, eq)), trimBlanks(t.substr(eq + 1))};
}

// What the caller sees of a stored value: the text up to the first NUL, at
// most kMaxValueBytes bytes, never half a character.
std::string_view visibleValue(std::string_view raw) {
  return gbkPrefix(raw.substr(0, raw.find('\0')), kMaxValueBytes);
}

// Where a key is, or would go, in a file.
struct Lookup {
  bool sectionFound = false;
  std::size_t insertAt = 0;  // after the section's last key line, or its header
  bool keyFound = false;
  std::size_t lineStart = 0;  // the key's line, without its line break
  std::size_t lineEnd = 0;
  std::string_view key;  // as written in the file
  std::string_view value;
};

// The way the original profile functions worked: one pass over the lines,
// stopping at the key or at the end of the first section of that name.
Lookup scanFor(std::string_view bytes, std::string_view foldedSection, std::string_view foldedKey) {
  Lookup found;
  bool inside = false;
  forEachLine(bytes, [&](const Line& line) {
    const ParsedLine p = parseLine(bytes.substr(line.start, line.end - line.start));
    if (p.kind == LineKind::Section) {
      if (inside) return false;
      if (equalsFolded(p.name, foldedSection)) {
        inside = true;
        found.sectionFound = true;
        found.insertAt = line.next;
      }
    } else if (p.kind == LineKind::Key && inside) {
      found.insertAt = line.next;
      if (equalsFolded(p.name, foldedKey)) {
        found.keyFound = true;
        found.lineStart = line.start;
        found.lineEnd = line.end;
        found.key = p.name;
        found.value = p.value;
        return false;
      }
    }
    return true;
  });
  return found;
}

// Names that would break the file's lines apart.
bool isBadName(std::string_view name) {
  return name.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Offsets into CachedFile::bytes.
struct KeyEntry {
  std::size_t lineStart;
  std::size_t lineEnd;
  std::size_t keyStart;
  std::size_t keyLength;
  std::size_t valueStart;
  std::size_t valueLength;
};

struct SectionEntry {
  std::size_t insertAt = 0;
  std::unordered_map<std::string, KeyEntry> keys;  // by folded key; the first wins
};

struct CachedFile {
  fileops::Entry stamp;
  std::uint64_t checkedInBatch = 0;
  std::string bytes;
  std::unordered_map<std::string, SectionEntry> sections;  // by folded name; the first wins

  void index() {
    sections.clear();
    const std::string_view all = bytes;
    const auto offset = [&](std::string_view part) {
      return static_cast<std::size_t>(part.data() - all.data());
    };
    SectionEntry* current = nullptr;  // null before the first section and in duplicates
    forEachLine(all, [&](const Line& line) {
      const ParsedLine p = parseLine(all.substr(line.start, line.end - line.start));
      if (p.kind == LineKind::Section) {
        auto [it, added] = sections.try_emplace(foldCase(p.name));
        current = added ? &it->second : nullptr;
        if (current) current->insertAt = line.next;
      } else if (p.kind == LineKind::Key && current) {
        current->insertAt = line.next;
        current->keys.try_emplace(foldCase(p.name),
                                  KeyEntry{line.start, line.end, offset(p.name), p.name.size(),
                                           offset(p.value), p.value.size()});
      }
      return true;
    });
  }

  Lookup find(const std::string& foldedSection, const std::string& foldedKey) const {
    Lookup found;
    const auto s = sections.find(foldedSection);
    if (s == sections.end()) return found;
    found.sectionFound = true;
    found.insertAt = s->second.insertAt;
    const auto k = s->second.keys.find(foldedKey);
    if (k == s->second.keys.end()) return found;
    const std::string_view all = bytes;
    const KeyEntry& e = k->second;
    found.keyFound = true;
    found.lineStart = e.lineStart;
    found.lineEnd = e.lineEnd;
    found.key = all.substr(e.keyStart, e.keyLength);
    found.value = all.substr(e.valueStart, e.valueLength);
    return found;
  }
};

// The file with `value` set for the key that `found` describes, or no value
// when the file already says so (the key is there, empty, and so is `value`).
std::optional<std::string> withValue(std::string_view bytes, const Lookup& found,
                                     std::string_view section, std::string_view key,
                                     std::string_view value) {
  std::string out;
  if (found.keyFound) {
    if (value.empty()) return std::nullopt;
    out.reserve(bytes.size() + value.size());
    out.append(bytes.substr(0, found.lineStart));
    out.append(found.key);
    out += '=';
    out.append(value);
    out.append(bytes.substr(found.lineEnd));
    return out;
  }
  const std::size_t at = found.sectionFound ? found.insertAt : bytes.size();
  std::string text;
  if (at > 0 && bytes[at - 1] != '\n') text = bytes[at - 1] == '\r' ? "\n" : "\r\n";
  if (!found.sectionFound) {
    text += '[';
    text += section;
    text += "]\r\n";
  }
  text += key;
  text += '=';
  text += value;
  text += "\r\n";
  out.reserve(bytes.size() + text.size());
  out.append(bytes.substr(0, at));
  out.append(text);
  out.append(bytes.substr(at));
  return out;
}

}  // namespace

// Used from the one GUI thread only; no locking.
struct IniCache::Impl {
  std::unordered_map<std::string, CachedFile> files;
  bool alwaysReload = false;
  std::size_t parses = 0;
  int batchDepth = 0;
  std::uint64_t batchId = 0;  // of the running outermost batch; files checked in it carry it
  std::optional<FileError> lastError;

  // Reads the file again when its stamp changed; false (and lastError) when
  // it is there but cannot be read.
  bool refresh(const std::string& path, CachedFile& file);
  std::string getIndexed(const std::string& path, const std::string& section,
                         const std::string& key, std::string_view def);
  std::string getScanned(const std::string& path, const std::string& section,
                         const std::string& key, std::string_view def);
  // Writes `def` as the key's value under the file's lock, from the file as
  // it is then; a value another program wrote meanwhile is returned instead.
  // `file`, when given, takes what was written.
  std::string writeBack(const std::string& path, CachedFile* file, const std::string& section,
                        const std::string& key, std::string_view def);
};

bool IniCache::Impl::refresh(const std::string& path, CachedFile& file) {
  fileops::Entry now;
  if (const fileops::Status s = fileops::statPath(path, now); !s.ok()) {
    lastError = FileError{s.fault, false, path, s.detail};
    return false;
  }
  if (now.exists && !now.regular) {
    lastError = FileError{fileops::Fault::NotRegular, false, path, {}};
    return false;
  }
  if (file.stamp.sameStamp(now)) return true;
  file.bytes.clear();
  file.sections.clear();
  file.stamp = now;
  if (!now.exists) return true;
  ReadResult read = readDataFile(path);
  if (read.error) {
    lastError = std::move(read.error);
    return false;
  }
  if (!read.bytes) {  // gone between the two looks
    file.stamp = fileops::Entry{};
    return true;
  }
  file.bytes = std::move(*read.bytes);
  ++parses;
  file.index();
  return true;
}

std::string IniCache::Impl::writeBack(const std::string& path, CachedFile* file,
                                      const std::string& section, const std::string& key,
                                      std::string_view def) {
  if (isBadName(section) || isBadName(key)) {
    lastError = FileError{fileops::Fault::Other, true, path, "a section or key holds a line break"};
    if (file) files.erase(path);
    return std::string(def);
  }
  std::string result(def);
  const std::string value = utf8ToGbk(def);
  const WriteResult w = updateDataFile(
      path, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
        const std::string_view all = current ? std::string_view(*current) : std::string_view();
        const Lookup found = scanFor(all, foldCase(section), foldCase(key));
        if (const std::string_view v = visibleValue(found.value); !v.empty()) {
          result = gbkToUtf8(v);
          return std::nullopt;
        }
        return withValue(all, found, section, key, value);
      });
  if (!w.ok()) lastError = w.error;
  if (file) {
    if (w.outcome == WriteOutcome::Written) {
      // What we just wrote is the file now; no need to read it back.
      file->stamp = w.stamp;
      file->bytes = w.bytes;
      file->index();
    } else {
      files.erase(path);  // read afresh next time
    }
  }
  return result;
}

std::string IniCache::Impl::getIndexed(const std::string& path, const std::string& section,
                                       const std::string& key, std::string_view def) {
  CachedFile& file = files[path];
  const bool trusted = batchDepth > 0 && file.checkedInBatch == batchId;
  if (!trusted) {
    if (!refresh(path, file)) {
      // There but unreadable: writing would replace what we cannot see.
      files.erase(path);
      return std::string(def);
    }
    file.checkedInBatch = batchDepth > 0 ? batchId : 0;
  }

  const Lookup found = file.find(foldCase(section), foldCase(key));
  if (const std::string_view v = visibleValue(found.value); !v.empty()) return gbkToUtf8(v);

  if (trusted) {
    // Look at the disk before writing, so that a write-back never undoes a
    // change made behind the batch's back.
    file.checkedInBatch = 0;
    return getIndexed(path, section, key, def);
  }
  return writeBack(path, &file, section, key, def);
}

std::string IniCache::Impl::getScanned(const std::string& path, const std::string& section,
                                       const std::string& key, std::string_view def) {
  ReadResult read = readDataFile(path);
  if (read.error) {
    lastError = std::move(read.error);
    return std::string(def);
  }
  if (read.bytes) ++parses;
  const std::string_view all = read.bytes ? std::string_view(*read.bytes) : std::string_view();

  const Lookup found = scanFor(all, foldCase(section), foldCase(key));
  if (const std::string_view v = visibleValue(found.value); !v.empty()) return gbkToUtf8(v);
  return writeBack(path, nullptr, section, key, def);
}

struct IniText::Impl {
  CachedFile file;
};

IniText::IniText(std::string bytes) : impl_(std::make_unique<Impl>()) {
  impl_->file.bytes = std::move(bytes);
  impl_->file.index();
}

IniText::~IniText() = default;

bool IniText::hasSection(std::string_view section) const {
  return impl_->file.find(foldCase(utf8ToGbk(section)), std::string()).sectionFound;
}

std::string IniText::value(std::string_view section, std::string_view key) const {
  const Lookup found = impl_->file.find(foldCase(utf8ToGbk(section)), foldCase(utf8ToGbk(key)));
  return gbkToUtf8(visibleValue(found.value));
}

IniCache::IniCache() : impl_(std::make_unique<Impl>()) {}
IniCache::~IniCache() = default;

std::string IniCache::getValue(const std::string& path, std::string_view section,
                               std::string_view key, std::string_view def) {
  impl_->lastError.reset();
  try {
    const std::string sectionGbk = utf8ToGbk(section);
    const std::string keyGbk = utf8ToGbk(key);
    return impl_->alwaysReload ? impl_->getScanned(path, sectionGbk, keyGbk, def)
                               : impl_->getIndexed(path, sectionGbk, keyGbk, def);
  } catch (const std::exception&) {
    // A half-updated entry must not survive; the next call starts afresh.
    impl_->files.erase(path);
    return std::string(def);
  }
}

void IniCache::setAlwaysReload(bool on) {
  impl_->alwaysReload = on;
  impl_->files.clear();
}

std::size_t IniCache::parseCount() const { return impl_->parses; }

const std::optional<FileError>& IniCache::lastError() const { return impl_->lastError; }

IniCache::Batch::Batch(IniCache& cache) : cache_(cache) {
  if (cache_.impl_->batchDepth++ == 0) ++cache_.impl_->batchId;
}

IniCache::Batch::~Batch() { --cache_.impl_->batchDepth; }

}  // namespace rongfan::core

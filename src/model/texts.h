// Compact texts for the directory model, whose tables hold an entry for every file of a
// volume during a files backup: a long name kept once however many pairs and sides name it,
// and the short date and time texts kept in the entry itself.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <string_view>

namespace vexa {

// An immutable text on the heap, shared by the copies made of it (a copy counts a reference;
// the model is used from one thread). One pointer wide; the empty text holds no storage.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string_view s) { assign(s); }  // NOLINT: converts like a string
  SharedText(const char* s) { assign(s); }          // NOLINT
  SharedText(const std::string& s) { assign(s); }   // NOLINT
  SharedText(const SharedText& o) : block_(o.block_) {
    if (block_) ++header()->refs;
  }
  SharedText(SharedText&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
  ~SharedText() { release(); }
  SharedText& operator=(const SharedText& o) {
    if (block_ != o.block_) {
      release();
      block_ = o.block_;
      if (block_) ++header()->refs;
    }
    return *this;
  }
  SharedText& operator=(SharedText&& o) noexcept {
    if (this != &o) {
      release();
      block_ = o.block_;
      o.block_ = nullptr;
    }
    return *this;
  }
  SharedText& operator=(std::string_view s) {
    release();
    assign(s);
    return *this;
  }
  SharedText& operator=(const std::string& s) { return *this = std::string_view(s); }
  SharedText& operator=(const char* s) { return *this = std::string_view(s); }

  void clear() { release(); }
  bool empty() const { return block_ == nullptr; }
  size_t size() const { return block_ ? header()->size : 0; }
  const char* data() const { return block_ ? block_ + sizeof(Header) : ""; }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  // Whether both name the same storage (a copy of the other).
  bool shares(const SharedText& o) const { return block_ == o.block_; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.block_ == b.block_ || a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& o, const SharedText& t) { return o << t.view(); }

 private:
  struct Header {
    uint32_t refs;
    uint32_t size;
  };
  Header* header() const { return reinterpret_cast<Header*>(block_); }
  void assign(std::string_view s) {
    block_ = nullptr;
    if (s.empty()) return;
    block_ = static_cast<char*>(std::malloc(sizeof(Header) + s.size()));
    if (!block_) throw std::bad_alloc();
    const Header h{1, uint32_t(s.size())};
    std::memcpy(block_, &h, sizeof h);
    std::memcpy(block_ + sizeof(Header), s.data(), s.size());
  }
  void release() {
    if (block_ && --header()->refs == 0) std::free(block_);
    block_ = nullptr;
  }
  char* block_ = nullptr;  // a Header, then the characters
};

// A text of at most N characters, none of them NUL, held in the object itself: the date and
// time texts of an entry. A longer text keeps its first N characters (no text the readers
// make is longer than the N its field is given).
template <size_t N>
class InlineText {
 public:
  InlineText() = default;
  InlineText(std::string_view s) { assign(s); }  // NOLINT: converts like a string
  InlineText(const char* s) { assign(s); }          // NOLINT
  InlineText(const std::string& s) { assign(s); }   // NOLINT
  InlineText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  InlineText& operator=(const std::string& s) { return *this = std::string_view(s); }
  InlineText& operator=(const char* s) { return *this = std::string_view(s); }

  void clear() { std::memset(c_, 0, N); }
  size_t size() const {
    const void* end = std::memchr(c_, 0, N);
    return end ? size_t(static_cast<const char*>(end) - c_) : N;
  }
  bool empty() const { return c_[0] == 0; }
  const char* data() const { return c_; }
  std::string_view view() const { return {c_, size()}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }

  friend bool operator==(const InlineText& a, const InlineText& b) {
    return std::memcmp(a.c_, b.c_, N) == 0;
  }
  friend bool operator==(const InlineText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const InlineText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const InlineText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& o, const InlineText& t) { return o << t.view(); }

 private:
  void assign(std::string_view s) {
    clear();
    std::memcpy(c_, s.data(), s.size() < N ? s.size() : N);
  }
  char c_[N] = {};
};

}  // namespace vexa

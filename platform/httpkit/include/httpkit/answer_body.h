// The body of an answer as it is written: a list of pieces, each allocated once and never moved,
// so that a page of some hundred kilobytes is not copied as it grows. The pieces grow from a few
// kilobytes (most pages fit the first) to a fixed size; the server hands them to the library as
// they are, without joining them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace httpkit {

class AnswerBody {
 public:
  AnswerBody() = default;
  AnswerBody(AnswerBody&& other) noexcept : pieces_(std::move(other.pieces_)), size_(std::exchange(other.size_, 0)) {
    other.pieces_.clear();
  }
  AnswerBody& operator=(AnswerBody&&) = delete;
  AnswerBody(const AnswerBody&) = delete;
  AnswerBody& operator=(const AnswerBody&) = delete;

  // Sizes of the first piece and of the largest.
  static constexpr size_t kFirstPiece = 8 * 1024;
  static constexpr size_t kLargestPiece = 64 * 1024;

  // Frees a piece's bytes; a piece of the first size is kept for the thread's next answer (one a
  // thread), so that the one large allocation of most answers is not asked of the heap each time.
  struct Free {
    Free() noexcept : capacity(0) {}
    explicit Free(size_t size) noexcept : capacity(size) {}
    void operator()(char* bytes) const;
    size_t capacity;
  };
  struct Piece {
    std::unique_ptr<char[], Free> data;
    size_t size = 0;
    size_t capacity = 0;
  };

  void append(const char* bytes, size_t count);
  // Room for at least `most` bytes at the end of the body, to be filled in place and counted with
  // commit(); valid until the next change of the body.
  char* space(size_t most);
  // Counts `count` bytes written at space() (at most the `most` asked for).
  void commit(size_t count) {
    pieces_.back().size += count;
    size_ += count;
  }
  // Empties the body, keeping the first piece's memory.
  void clear();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The pieces in order; some may be empty.
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The whole body as one string (a copy).
  std::string joined() const;

 private:
  // Starts a piece of at least `most` bytes.
  void add_piece(size_t most);

  std::vector<Piece> pieces_;
  size_t size_ = 0;
};

}  // namespace httpkit

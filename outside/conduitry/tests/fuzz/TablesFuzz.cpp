// Fuzz target: the database's tables. The first byte picks the table (its
// low three bits) and the size of the pieces a second read is handed its
// bytes in (the rest); the other bytes are the file. Both reads must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TableList.h"
#include "TableReader.h"

namespace {

namespace tsv = conduitry::tsv;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Hands out the bytes a few at a time.
class PieceSource : public tsv::Source {
 public:
  PieceSource(const char* data, size_t size, size_t piece) : data_(data), size_(size), piece_(piece) {}
  size_t Read(char* buffer, size_t size) override {
    size_t n = size_ - offset_;
    if (n > size) n = size;
    if (n > piece_) n = piece_;
    if (n) std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  const char* data_;
  size_t size_;
  size_t piece_;
  size_t offset_ = 0;
};

bool SameRows(const tsv::Table& a, const tsv::Table& b) {
  if (a.rows.size() != b.rows.size()) return false;
  for (size_t r = 0; r < a.rows.size(); ++r) {
    if (a.rows[r].size() != b.rows[r].size()) return false;
    for (size_t c = 0; c < a.rows[r].size(); ++c)
      if (a.rows[r][c].text != b.rows[r][c].text || a.rows[r][c].number != b.rows[r][c].number) return false;
  }
  return true;
}

void WellFormed(const tsv::Schema& schema, const tsv::Table& table, const tsv::Limits& limits) {
  Require(table.rows.size() <= limits.maxRows);
  for (const tsv::Row& row : table.rows) {
    Require(row.size() == schema.count);
    for (size_t i = 0; i < schema.count; ++i) {
      const tsv::Column& column = schema.columns[i];
      const tsv::Cell& cell = row[i];
      Require(cell.text.size() <= limits.maxLineBytes && cell.text.find('\t') == std::string::npos);
      if (column.kind == tsv::Kind::Text) continue;
      Require(!cell.empty() || column.optional);
      if (column.kind == tsv::Kind::Integer) {
        Require(cell.number >= -2147483648.0 && cell.number <= 4294967295.0 &&
                cell.number == static_cast<double>(static_cast<int64_t>(cell.number)));
        (void)cell.Long();
        (void)cell.ULong();
      } else {
        double again = 0;
        Require(cell.empty() || (tsv::ParseReal(cell.text, &again) && again == cell.number));
      }
    }
    Require(!schema.check || !schema.check(row));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const tsv::Schema& schema = *tablefuzz::Schemas()[data[0] % tablefuzz::kSchemaCount];
  const size_t piece = 1 + (data[0] >> 3);
  const char* text = reinterpret_cast<const char*>(data + 1);
  const tsv::Limits limits;  // those the library reads its tables with

  tsv::MemorySource whole(text, size - 1);
  tsv::Table table;
  tsv::Error error;
  tsv::Status status = tsv::ReadTable(whole, schema, table, &error, limits);
  Require(error.status == status);
  if (status == tsv::Status::Ok) {
    WellFormed(schema, table, limits);
  } else {
    Require(table.rows.empty() && !error.what.empty());
  }

  PieceSource pieces(text, size - 1, piece);
  tsv::Table again;
  tsv::Error againError;
  Require(tsv::ReadTable(pieces, schema, again, &againError, limits) == status);
  Require(againError.line == error.line && againError.what == error.what && SameRows(table, again));
  return 0;
}

// Pieces shared by the reader, the writer and the layouts.
#pragma once
#include <string>
#include <vector>

#include "IgesModel.h"

namespace iges {
namespace detail {

// A fault met while reading or writing; the entry points turn it into an
// Error.
struct Failure {
  Failure(Status s, std::string w, size_t l = 0) : status(s), what(std::move(w)), line(l) {}
  Status status;
  std::string what;
  size_t line;
};

enum class NumberKind { None, Integer, Real };
// What the literal is: an integer ("-12"), a real ("1.", ".5", "1.5D3",
// "2E-3"), or neither.
NumberKind ClassifyNumber(const char* literal, size_t size);
inline NumberKind ClassifyNumber(const std::string& literal) { return ClassifyNumber(literal.data(), literal.size()); }
bool ParseInteger(const std::string& literal, long long* value);
bool ParseReal(const std::string& literal, double* value);

// A delimiter the global section may choose: printable, and none of the
// characters a number or a string count is made of.
bool IsDelimiter(char c);

// Directory sequence number of entity index i.
inline long long SequenceOf(uint32_t index) { return 2 * static_cast<long long>(index) + 1; }

// Makes the pointers of a known type's parameters Pointers, checking that
// the counts fit and that every pointer names one of `entityCount`
// entities; appends the entities its own parameters name (not the two lists
// after them) to `defining`. False for a type whose layout is unknown
// (nothing changed). Throws Failure (BadParameters, BadPointer).
bool ApplyLayout(Entity& entity, uint32_t entityCount, std::vector<uint32_t>& defining);

}  // namespace detail
}  // namespace iges

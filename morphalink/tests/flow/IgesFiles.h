// IGES files for the conversion tests, written by the tests' own code, and
// a reader of the records, sections and global fields of a file that a
// conversion wrote.
#pragma once

#include <string>
#include <vector>

namespace flowtest {

// One directory entry and its parameter data. Pointers in params are
// directory sequence numbers (entity k, counted from 0, is 2k + 1).
struct IgesEntity {
  int type = 0;
  std::vector<std::string> params;
  std::string status = "00000000";  // blank, subordinate, use, hierarchy
  int form = 0;
};

// The global section's fields 3 on, as tokens (strings in Hollerith form).
std::vector<std::string> IgesGlobal(const std::string& author, const std::string& organization,
                                    const std::string& system);

// The file's text in the fixed 80-column form with the given line end.
std::string ComposeIges(const std::vector<std::string>& start, const std::vector<std::string>& global,
                        const std::vector<IgesEntity>& entities, const std::string& lineEnd = "\n");

// A model of five roots: a solid (186 with its shell, face and surface,
// physically dependent), a free surface (128), a free curve (110), a point
// (116) and a blanked point.
std::string IgesModelFile(const std::string& author = "Ann", const std::string& organization = "Works",
                          const std::string& system = "Source CAD");

// About `entities` entities in groups of fourteen (a solid with its shell,
// its face on a surface bounded by an outer loop of four edges, a free
// surface, a curve, a point), each group's pointers its own.
std::string IgesModelOfSize(int entities);

// `solids` solids side by side at the root, none referring to another, each
// with one face bounded by its outer loop.
std::string IgesSolidsFile(int solids);

// A component-library part as other systems write it, in inches (unit
// flag 1, "INCH"): a trimmed surface, a line (its start point 1.25, 2.5,
// -0.75) and an arc in a group at the root, a subfigure definition of a line
// with an instance of it, a type this system does not know naming its own
// dependent point, and a note.
std::string IgesInchLibraryPartFile();

// "5Hhello".
std::string Hollerith(const std::string& text);

// What a file holds, read by the rules of the format: every record 80
// columns with its section letter in column 73 and its sequence number in
// 74-80, the sections in order, the terminate record's counts.
struct IgesRecords {
  std::string fault;                   // empty when the file keeps the rules
  std::string lineEnd;                 // "\n" or "\r\n", the same for every record
  std::vector<std::string> start;      // columns 1-72, trailing blanks cut
  std::vector<std::string> global;     // fields 1 on, strings decoded
  std::vector<int> types;              // of the directory entries, in order
  std::vector<std::string> statuses;   // their status fields
};
IgesRecords ReadIgesRecords(const std::string& bytes);

}  // namespace flowtest

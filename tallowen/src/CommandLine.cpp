#include "CommandLine.h"

#include <string>

#include "ErrorOutput.h"
#include "OptionSyntax.h"

const wchar_t kUserSchemaName[] = L"QZUser.propdesc";
const wchar_t kProductSchemaName[] = L"qzprops.propdesc";

void PrintUsage(const wchar_t* program) {
  const std::wstring lines[] = {
      std::wstring(L"Usage: ") + program +
          L" [/r] [/u] [/i] [/p:<propseed file> [/o:<schema path>] [<files or folders>]",
      L"/i:<schema file path> - Install mode - will register standard QZProps.propdesc in specified path",
      std::wstring(L"/r - Register schema ") + kUserSchemaName,
      L"/u - Unregister user schema (also unregister QZ schema when used with /i)",
      L"/p - Generate schema from propseed.txt",
      std::wstring(L"/o - Output folder for ") + kUserSchemaName,
      L"/b - build index ",
      L"<files or folders> - The files and/or folders to generate the schema from",
  };
  for (const auto& line : lines) WriteErrorLine(line);
}

bool ApplyOption(CommandLineOptions& options, const wchar_t* argument) {
  tallowen::OptionWord word;
  if (!tallowen::ReadOptionWord(argument, &word)) return false;
  switch (word.letter) {
    case L'b': options.build = true; break;
    case L'i': options.install = true; options.installPath = word.value; break;
    case L'o': options.outputFolder = word.value; break;
    case L'p': options.propseedPath = word.value; options.generate = true; break;
    case L'r': options.registerSchema = true; options.unregister = true; break;
    case L'u': options.unregister = true; break;
    default: break;
  }
  return true;
}

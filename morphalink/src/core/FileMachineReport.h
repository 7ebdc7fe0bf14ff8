// The foreign file's header and the machine, reported to the client at the
// start of every conversion.
#pragma once

#include <windows.h>

// Size of the report's work texts, terminator included.
constexpr int kReportTextSize = 260;

// Sends the report fields, kinds 0x40000012 to 0x4000001E, in their order.
void ReportFileAndMachine(const wchar_t* foreignPath);

// Processor name from the registry (kReportTextSize characters); out is left
// alone when the processor key does not open.
void GetProcessorName(wchar_t* out);

// One row of the Windows version table.
struct WindowsVersionRow {
  DWORD major;
  DWORD minor;
  WORD servicePackMajor;
};

// The first row the running system reaches; null when none.
const WindowsVersionRow* MatchWindowsVersionRow();
// Name, edition and service pack of a matched row (kReportTextSize
// characters). editionType is GetProductInfo's answer, 0 without one.
void ComposeWindowsVersionName(const WindowsVersionRow& row, bool workstation, DWORD editionType,
                               wchar_t* out);
// True with the name when a row matched; false with an empty text otherwise.
bool GetWindowsVersionName(wchar_t* out);

// 1 workstation, 3 server, 2 domain controller, 0 none of these.
DWORD GetProductType();
bool IsProductType(BYTE type);

// "<value> <unit>" of a byte count (kReportTextSize characters); E_INVALIDARG
// for a null out.
HRESULT GetFormattedSize(double value, wchar_t* out);
// Cuts value to two decimals and gives the decimals worth printing (0 to 2),
// also through decimals.
int RoundForDisplay(double& value, int& decimals);

// Parts between the kernel and the intermediate transmit file.
#pragma once

#include "kqkernel.h"

// Longest path handed to the kernel, in characters.
constexpr int kKernelPathMax = 259;

// Format tokens a receive tries, in order.
extern const int kReceiveFormatTokens[4];

// Receives the parts of the transmit file at path. 0 on success with the
// count and array filled (the array is the kernel's: QK_MEMORY_free); a
// kernel code otherwise, whose text has gone to the client. Null arguments
// give QK_ERROR_null_argument without a kernel call or message; a path the
// kernel cannot take gives QK_ERROR_cannot_open and its text.
int ReceiveIntermediateFile(const wchar_t* path, int* count, QK_PART_t** parts);

// Transmits count parts to path; as above.
int TransmitIntermediateFile(int count, const QK_PART_t* parts, const wchar_t* path);

// The options records the exchange hands the kernel.
QK_PART_receive_o_t MakeReceiveOptions(int formatToken);
QK_PART_transmit_o_t MakeTransmitOptions();

// Texts of the kernel's codes; "Unknown error" for a code not listed.
const wchar_t* ReceiveErrorText(int code);
const wchar_t* TransmitErrorText(int code);

#include "KernelExchange.h"

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "ClientMessages.h"

// The kernel takes these records by address: their layout is its interface.
static_assert(offsetof(QK_PART_receive_o_t, o_t_version) == 0, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, transmit_format) == 4, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, receive_user_fields) == 8, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, receive_mode) == 12, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, reserved_16) == 16, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, reserved_20) == 20, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, receive_callback) == 24, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, reserved_32) == 32, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, receive_context) == 40, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, receive_attributes) == 48, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, check_parts) == 56, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, geometry_mode) == 60, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, attribute_mode) == 64, "receive options layout");
static_assert(offsetof(QK_PART_receive_o_t, tolerance_mode) == 68, "receive options layout");
static_assert(sizeof(QK_PART_receive_o_t) == 72, "receive options layout");
static_assert(offsetof(QK_PART_transmit_o_t, o_t_version) == 0, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_format) == 4, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_user_fields) == 8, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_version) == 12, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_nmodel) == 16, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_callback) == 24, "transmit options layout");
static_assert(offsetof(QK_PART_transmit_o_t, transmit_mode) == 32, "transmit options layout");
static_assert(sizeof(QK_PART_transmit_o_t) == 40, "transmit options layout");

const int kReceiveFormatTokens[4] = {18220, 18221, 18222, 18223};

namespace {

struct KernelErrorText {
  int code;
  const wchar_t* text;
};

const KernelErrorText kReceiveErrors[] = {
    {533, L"Transmitted parts created with different modeller resolution settings"},
    {555, L"Transmitted attribute definitions do not match current ones"},
    {922, L"Invalid transmit file contents"},
    {923, L"File transmitted by incompatible version of modeller"},
    {928, L"Can not open input file"},
    {936, L"File has incompatible user-field size"},
    {937, L"File does not have expected transmit format"},
    {970, L"Error opening, closing, or reading the schema file"},
    {971, L"Contents of schema file not as expected"},
    {973, L"Error reading or closing the transmit file"},
    {995, L"File contains a withdrawn blend surface"},
    {1046, L"Part contains irretrievable foreign geometry"},
    {1082, L"Corrupt data read, perhaps an NFS problem"},
    {1089, L"Application i/o functions not registered"},
    {1091, L"Part contains data not convertible to current format"},
    {1094, L"Schema contents in newer format"},
};

const KernelErrorText kTransmitErrors[] = {
    {530, L"Frustrum (FFOPWR) returned FR_already_exists"},
    {565, L"Frustrum (FFOPWR) returned FR_bad_name"},
    {923, L"Cannot transmit as given version"},
    {928, L"Frustrum (FFOPWR) returned FR_open_fail"},
    {970, L"Error opening, closing, or writing the schema file"},
    {973, L"Error writing or closing the transmit file"},
    {1052, L"Frustrum (FFWRIT) returned FR_disc_full"},
    {1089, L"Application i/o functions not registered"},
    {1091, L"Part contains data not convertible to saved format"},
    {1092, L"Some part data could not be written"},
    {5056, L"Parts are not distinct, or share common sub-parts"},
};

template <size_t N>
const wchar_t* FindText(const KernelErrorText (&table)[N], int code) {
  for (const KernelErrorText& row : table)
    if (row.code == code) return row.text;
  return L"Unknown error";
}

// Copies path into the kernel's buffer. A longer path is refused rather than
// cut, which would name another file.
bool CopyKernelPath(const wchar_t* path, wchar_t (&buffer)[kKernelPathMax + 1]) {
  size_t length = wcsnlen(path, kKernelPathMax + 1);
  if (length > static_cast<size_t>(kKernelPathMax)) return false;
  std::wmemcpy(buffer, path, length);
  buffer[length] = L'\0';
  return true;
}

// Runs a kernel file call on path copied into the kernel's buffer (a path
// that does not fit cannot be opened); a failure is sent to the client as
// the error's text.
template <typename Call>
int WithKernelPath(const wchar_t* path, const wchar_t* (*errorText)(int), Call call) {
  wchar_t name[kKernelPathMax + 1];
  int code = CopyKernelPath(path, name) ? call(name) : QK_ERROR_cannot_open;
  if (code != 0) SendClientMessage(kMsgKindCatiaIgesError, errorText(code));
  return code;
}

}  // namespace

const wchar_t* ReceiveErrorText(int code) { return FindText(kReceiveErrors, code); }

const wchar_t* TransmitErrorText(int code) { return FindText(kTransmitErrors, code); }

QK_PART_receive_o_t MakeReceiveOptions(int formatToken) {
  QK_PART_receive_o_t options;
  std::memset(&options, 0, sizeof options);
  options.o_t_version = 8;
  options.transmit_format = formatToken;
  options.receive_user_fields = 0;
  options.receive_mode = 23440;
  options.check_parts = 0;
  options.geometry_mode = 25100;
  options.attribute_mode = 26380;
  options.tolerance_mode = 26490;
  return options;
}

QK_PART_transmit_o_t MakeTransmitOptions() {
  QK_PART_transmit_o_t options;
  std::memset(&options, 0, sizeof options);
  options.o_t_version = 4;
  options.transmit_format = 18220;
  options.transmit_user_fields = 1;
  options.transmit_version = 0;
  options.transmit_nmodel = 0;
  options.transmit_mode = 26130;
  return options;
}

int ReceiveIntermediateFile(const wchar_t* path, int* count, QK_PART_t** parts) {
  if (!path || !count || !parts) return QK_ERROR_null_argument;
  *count = 0;
  *parts = nullptr;
  return WithKernelPath(path, ReceiveErrorText, [&](wchar_t* name) {
    QK_PART_receive_o_t options = MakeReceiveOptions(kReceiveFormatTokens[0]);
    int code = QK_PART_receive_u(name, &options, count, parts);
    for (size_t i = 1; code == QK_ERROR_bad_format && i < 4; ++i) {
      options.transmit_format = kReceiveFormatTokens[i];
      code = QK_PART_receive_u(name, &options, count, parts);
    }
    return code;
  });
}

int TransmitIntermediateFile(int count, const QK_PART_t* parts, const wchar_t* path) {
  if (!path || !parts) return QK_ERROR_null_argument;
  return WithKernelPath(path, TransmitErrorText, [&](wchar_t* name) {
    QK_PART_transmit_o_t options = MakeTransmitOptions();
    return QK_PART_transmit_u(count, parts, name, &options);
  });
}

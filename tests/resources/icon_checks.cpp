// Icon group 128: every size at every depth, as bitmaps with AND masks.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "res/resource.h"
#include "resource_checks.h"

namespace {

#pragma pack(push, 2)
// Takes 14 bytes, as in the stored group. Default packing would round it up to 16, and both the
// size check and the copy in IconGroupHoldsEveryImage would go wrong.
struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Sizes are checked before the bytes they cover are read, with a return where going on would read
// past the end; other failures are only counted.
void IconImageIsABitmapWithMask(const IconGroupEntry& entry) {
    // The width is a single byte, so 256 pixels is written as 0.
    const int size = entry.width ? entry.width : 256;
    const std::string where =
        std::to_string(size) + " pixel " + std::to_string(entry.bitCount) + "-bit icon image";
    const std::string_view image = ResourceBytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    Check(image.size() >= sizeof(BITMAPINFOHEADER) && image.size() == entry.bytes,
          where + " is stored, as large as its group entry says");
    if (image.size() < sizeof(BITMAPINFOHEADER)) return;
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof header);
    // The height counts the colour rows and the mask rows together: a 32 pixel image says 64.
    Check(header.biSize == sizeof header && header.biWidth == size && header.biHeight == 2 * size &&
              header.biPlanes == 1 && header.biBitCount == entry.bitCount &&
              header.biCompression == BI_RGB,
          where + " is an uncompressed bitmap of its size and depth, colour above mask");
    // Four bytes for each palette colour: 64 at 4 bits, 1024 at 8 bits, none at 24.
    const std::size_t paletteBytes = header.biBitCount <= 8 ? 4u << header.biBitCount : 0;
    // Rows are padded to whole 32-bit words. At 16 pixels and 4 bits that is 64 bits, so 8 bytes;
    // at 48 pixels and 24 bits it is 144 bytes.
    const std::size_t colourStride = (std::size_t(size) * header.biBitCount + 31) / 32 * 4;
    const std::size_t maskStride = (std::size_t(size) + 31) / 32 * 4;
    const std::size_t colourBytes = colourStride * std::size_t(size);
    Check(image.size() == sizeof header + paletteBytes + colourBytes + maskStride * size,
          where + " holds its palette, colours and AND mask");
    // The loop below has no bounds checks and relies on this exact size: 40 + 64 + 128 + 64 = 296
    // bytes for 16 pixels at 4 bits.
    if (image.size() != sizeof header + paletteBytes + colourBytes + maskStride * size) return;

    const unsigned char* palette = reinterpret_cast<const unsigned char*>(image.data()) + 40;
    const unsigned char* colours = palette + paletteBytes;
    const unsigned char* mask = colours + colourBytes;
    int transparent = 0, drawnInBlack = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1.
            const bool masked = mask[y * maskStride + x / 8] & (0x80 >> (x % 8));
            const unsigned char* row = colours + y * colourStride;
            unsigned colour = 0;
            if (header.biBitCount == 24) {
                colour = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
            } else {
                // At 4 bits the left pixel of a pair is the high half: x = 5 takes the low half of
                // byte 2.
                const unsigned index =
                    header.biBitCount == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                colour =
                    palette[index * 4] | palette[index * 4 + 1] << 8 | palette[index * 4 + 2] << 16;
            }
            if (masked) {
                ++transparent;
                // Windows XORs the colour onto the screen where the mask bit is set, so anything
                // but black would alter what lies behind.
                if (colour == 0) ++drawnInBlack;
            }
        }
    }
    // The image's rounded corners are transparent; its middle is not.
    Check(transparent > 0 && transparent < size * size,
          where + " has an AND mask from the image's transparency");
    Check(drawnInBlack == transparent,
          where + " is black wherever it is transparent, so the screen shows through");
}

}  // namespace

void IconGroupHoldsEveryImage() {
    const std::string_view group = ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_MAIN));
    Check(group.size() >= 6, "icon group 128 is stored under language 0x0410");
    if (group.size() < 6) return;
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    const std::size_t count = header[2];
    // Type 1 means icons. Nine entries would make 6 + 9 * 14 = 132 bytes.
    Check(header[1] == 1 && group.size() == 6 + count * sizeof(IconGroupEntry),
          "icon group 128 is a directory of icon images");
    if (group.size() != 6 + count * sizeof(IconGroupEntry)) return;
    std::vector<IconGroupEntry> entries(count);
    std::memcpy(entries.data(), group.data() + 6, count * sizeof(IconGroupEntry));

    for (const int size : {16, 32, 48}) {
        for (const int bits : {4, 8, 24}) {
            int found = 0;
            for (const IconGroupEntry& entry : entries) {
                if (entry.width == size && entry.height == size && entry.bitCount == bits) {
                    // A duplicate is still checked itself, then fails the count below.
                    ++found;
                    IconImageIsABitmapWithMask(entry);
                }
            }
            Check(found == 1, "icon group 128 has one " + std::to_string(size) + " pixel " +
                                  std::to_string(bits) + "-bit image");
        }
        // What the system picks for that size is an image of that size.
        const int picked =
            LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())),
                                        TRUE, size, size, LR_DEFAULTCOLOR);
        // Stays false too when the picked id is in no entry.
        bool pickedRightSize = false;
        for (const IconGroupEntry& entry : entries) {
            if (entry.id == picked) pickedRightSize = entry.width == size;
        }
        Check(pickedRightSize, "the system picks a " + std::to_string(size) + " pixel image");
        HICON icon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                          IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        // Zeroed, so that the clean-up skips bitmaps that were never made.
        ICONINFO info{};
        BITMAP colour{};
        const bool loaded = icon && GetIconInfo(icon, &info) &&
                            GetObjectW(info.hbmColor, sizeof colour, &colour) &&
                            colour.bmWidth == size;
        Check(loaded, "icon 128 loads at " + std::to_string(size) + " pixels");
        // GetIconInfo makes copies of both bitmaps for the caller to delete; destroying the icon
        // does not free them.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (icon) DestroyIcon(icon);
    }
}

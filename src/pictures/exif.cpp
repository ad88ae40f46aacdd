#include "pictures/exif.h"

#include <cstring>
#include <string>

#include <libexif/exif-data.h>

namespace {

const unsigned char exifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// NOTE: an orientation lies in the first directory, near the start: a block
// larger than this is no camera's, and is not read
const std::size_t mostExifBytes = 4u << 20;

} // namespace

int exifOrientation(const unsigned char* data, std::size_t size)
{
    if (!data || size == 0 || size > mostExifBytes)
        return 1;
    // libexif reads a block that starts with "Exif\0\0" or JPEG markers:
    // bare TIFF data is given the header it lacks
    std::string withHeader;
    if (size < sizeof exifHeader || std::memcmp(data, exifHeader, sizeof exifHeader) != 0) {
        withHeader.assign(reinterpret_cast<const char*>(exifHeader), sizeof exifHeader);
        withHeader.append(reinterpret_cast<const char*>(data), size);
        data = reinterpret_cast<const unsigned char*>(withHeader.data());
        size = withHeader.size();
    }
    ExifData* exif = exif_data_new();
    if (!exif)
        return 1;
    // Read as it is: libexif's fixes to the standard add and change entries
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif, data, static_cast<unsigned int>(size));
    int orientation = 1;
    const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
        const ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
        if (value >= 1 && value <= 8)
            orientation = value;
    }
    exif_data_unref(exif);
    return orientation;
}

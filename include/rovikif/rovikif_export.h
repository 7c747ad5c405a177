// Marks the symbols that RovikIF exports.
#ifndef ROVIKIF_EXPORT_H
#define ROVIKIF_EXPORT_H

#if defined(_WIN32)
#if defined(ROVIKIF_BUILDING_LIBRARY)
#define ROVIKIF_API __declspec(dllexport)
#else
#define ROVIKIF_API __declspec(dllimport)
#endif
#else
#define ROVIKIF_API __attribute__((visibility("default")))
#endif

#endif // ROVIKIF_EXPORT_H

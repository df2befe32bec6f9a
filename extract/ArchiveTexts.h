#pragma once
// The texts with which both front ends refuse a file that is not a root archive (UTF-8): the
// window as a box with this caption and text, the command line as one line.

namespace ArchiveTexts {

inline constexpr char FormatErrorCaption[] = "文件格式不对";
inline constexpr char FormatErrorText[] = "请选择正确的root.gz文件系统";

}  // namespace ArchiveTexts

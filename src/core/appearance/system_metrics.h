#pragma once
// The window-frame metrics a skinned window is laid out with. On Windows
// these are system metrics of the running desktop; the skin's rectangles
// are computed once for every platform, so they are fixed here at the values
// of the classic desktop style (a 4-pixel sizing frame, 1-pixel borders and
// a 19-pixel caption), which the studio and the reader both use.

namespace bookloom {

inline constexpr int kSmCxFrame = 4;     // width of a sizing frame (SM_CXFRAME)
inline constexpr int kSmCyFrame = 4;     // height of a sizing frame (SM_CYFRAME)
inline constexpr int kSmCxBorder = 1;    // width of a window border (SM_CXBORDER)
inline constexpr int kSmCyBorder = 1;    // height of a window border (SM_CYBORDER)
inline constexpr int kSmCyCaption = 19;  // height of a caption bar (SM_CYCAPTION)

}  // namespace bookloom

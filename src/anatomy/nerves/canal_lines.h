#pragma once

#include <array>

// Lines through a voxel along the 13 directions of its neighbours. Bone closes a canal's lumen on
// all of them but those along the canal and near its foramina.
inline constexpr std::array<std::array<int, 3>, 13> kCanalLines = {{{1, 0, 0},
                                                                    {0, 1, 0},
                                                                    {0, 0, 1},
                                                                    {1, 1, 0},
                                                                    {1, -1, 0},
                                                                    {1, 0, 1},
                                                                    {1, 0, -1},
                                                                    {0, 1, 1},
                                                                    {0, 1, -1},
                                                                    {1, 1, 1},
                                                                    {1, 1, -1},
                                                                    {1, -1, 1},
                                                                    {-1, 1, 1}}};
inline constexpr int kLeastClosedLines = 9;

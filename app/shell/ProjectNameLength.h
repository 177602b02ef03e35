#pragma once
// How long a project's name may be. Beside the project file the program makes
// files with longer names: temporary files of a save, lock files, the lattice
// side file, the step files with their own temporary and side files, the
// note of a replaced series and the hidden names its files are moved aside to. Every one of them must fit the folder's limit of
// a file name, for any step number a run can reach, or a save, a paused save
// or a run's step files would fail long after the name was chosen.

#include <QString>

// The longest file name, in bytes as the file system counts them, that the
// project at path makes beside itself.
int LongestNameBeside(const QString& path);
// How many bytes the file name of the project at path is too long for all
// those names to fit its folder's limit; 0 when they fit.
int ExcessNameLength(const QString& path);

#pragma once

class UserPrompts;

/// Whether the driver has OpenGL 3.3, or the user wants to go on without it.
bool checkOpenGLRequirements(UserPrompts& prompts);

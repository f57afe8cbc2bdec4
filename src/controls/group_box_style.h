#pragma once

/// Gives the application a style whose group boxes have room for their whole title. The default
/// style sizes a title by the ink of its letters, which is narrower than the room they take, and
/// cuts off what reaches past it: often the last letter. Call once the application exists.
void installGroupBoxTitleRoom();

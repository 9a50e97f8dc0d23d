"""Drivers of the end-to-end, soak, Wine and packaging runs, and of tools/tour.py.

    xdriver         a screen's interface (Screen), a private Xvfb (XServer) or Xorg on
                    its dummy driver (DummyXorg), programs started on it, windows, keys,
                    clicks, pictures, and the one wait (wait_until)
    viewer          the hallway viewer as a user meets it (HallwayRun), and the build a
                    suite runs against (Target, read from its command line by main(),
                    a run of it started by run())
    image           a picture taken from a screen or a page, its measures and its files
    giant_pictures  bitmaps whose headers claim more than any frame can use
    soak            what a long run holds (memory, descriptors, X resources, frames
                    drawn), and the soak run shared by the Linux build and the Wine one
    wine            a throw-away 32-bit Wine prefix, the zip unpacked as a user unpacks
                    it, and what its probe reads of Windows' own view of the viewer
    browser         the web build's page served on 127.0.0.1, headless chromium over its
                    DevTools protocol, and the page's dialogs, windows, keys and pictures
    wayland         weston on a private Xvfb (Weston), its surfaces as a Screen
                    (WaylandScreen), and the viewer on it natively or through XWayland
                    (WaylandRun)

Tests import it as `driver` with tests/ on PYTHONPATH, which CTest sets for every suite.
"""

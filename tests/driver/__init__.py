"""Drivers of the end-to-end, soak, Wine and packaging runs, and of tools/tour.py.

    xdriver  a private Xvfb, programs started on it, windows, keys, clicks, pictures
    viewer   the hallway viewer as a user meets it (HallwayRun), and the build a suite
             runs against (Target, read from its command line by main())
    soak     what a long run holds (memory, descriptors, X resources, frames drawn), and
             the soak run shared by the Linux and the Wine soak
    wine     a throw-away 32-bit Wine prefix, and what its probe reads of Windows' own
             view of the viewer
    browser  the web build's page served on 127.0.0.1, headless chromium over its
             DevTools protocol, and the page's dialogs, windows, keys and pictures
    wayland  weston on a private Xvfb (Weston), its surfaces in XServer's shape
             (WaylandScreen), and the viewer on it natively or through XWayland
             (WaylandRun)

Tests import it as `driver` with tests/ on PYTHONPATH, which CTest sets for every suite.
"""

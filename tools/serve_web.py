"""Serves the web page (build/web/page) on 127.0.0.1 and prints its address, until Ctrl+C.

    PYTHONPATH=tests python3 tools/serve_web.py [--port N] [FOLDER]
"""

import argparse
import threading

from driver.browser import PageServer


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default="build/web/page")
    parser.add_argument("--port", type=int, default=0, help="0: any free port")
    args = parser.parse_args()
    with PageServer(args.folder, port=args.port) as server:
        print("run: the hallway is at %s (Ctrl+C ends the server)" % server.url(), flush=True)
        try:
            threading.Event().wait()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The backup from tour page 1 to page 2, the restore from page 3 to page 4, the files backup
to page 5, the scheduler dialog from the Automatic menu to page 6 and the automatic backup
demonstration to page 7, driven with real input on a virtual X display: the program runs on the demo disk under Xvfb, its windows
are found by their captions with xdotool and pressed with real pointer clicks at the places
the program's own layout gives its controls (the layout probe prints them). Without a window
manager there is no title bar: a message without buttons is closed as a window manager's
close button would close it, by the WM_DELETE_WINDOW request.

Each step waits a bounded time and leaves a screenshot (from Xvfb's frame buffer) in the
output folder. Exit status 0 on success, 77 when a tool is missing (skipped), 1 on failure.

  xvfb_backup_restore.py --program vexatour --probe layout_probe --disk demo.img --out DIR
"""
import os
import subprocess
import sys
import time

from x11session import (Failure, Session, away_from_a_minute_turn, clear_shots, demo_disk_missing,
                        driver_arguments, failed, layout_places, log, send_close_request,
                        tools_missing)

TOUR_LOAD_CAPTION = "VexaCopy Backup and Restore Strategy for Windows NT"
MAIN_CAPTION = "VexaCopy Backup and Restore Strategy"
MESSAGE_CAPTION = "Important message"
SCHEDULER_CAPTION = "Automatic backup"
DEMO_CAPTION = "Automatic Backup Demonstration"
SCHEDULED_CAPTION = "Scheduled Backup"
TOUR_MESSAGE_CAPTION = "Manual Backup Demonstration"
PAGE_CAPTIONS = {
    1: "Initial Verify and Backup",
    2: TOUR_LOAD_CAPTION,
    3: "Restoring Disks and Partitions",
    4: "Maintaining a frequent Backup schedule",
    5: "Automatically backing up partitions",
    6: "Automatically backing up partitions",
    7: "Understanding the Directory Panes",
}


def page_window(s, page, seconds=60, shots_of=None, other_than=()):
    return s.wait_with_shots(PAGE_CAPTIONS[page], seconds, shots_of, other_than)


def run(args):
    if tools_missing("Xvfb", "xdotool", "xdpyinfo"):
        return 77
    clear_shots(args.out)
    s = Session(args.out)
    try:
        s.start_display()
        places = layout_places(s, args.probe, (
            "next0", "next2", "next6", "backup", "restore", "yes", "files_backup",
            "menu_automatic", "automatic_select", "set"))
        log("places", places)
        env = s.env()
        env["VEXATOUR_DRIVES"] = args.disk
        env["XDG_CONFIG_HOME"] = os.path.join(args.out, "config")
        s.program = subprocess.Popen([args.program], env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(args.out, "program.log"), "w"))

        welcome = s.wait_window(TOUR_LOAD_CAPTION)
        s.shot("welcome")
        s.click(welcome, places["next0"], "Next")

        page1 = page_window(s, 1)
        main = s.wait_window(MAIN_CAPTION)
        s.shot("page1")
        s.click(main, places["backup"], "Backup")
        # The tour window goes while the backup runs, and comes back at page 2 in a new window.
        s.wait_gone(page1, 30)
        page2 = page_window(s, 2, 120, shots_of="backup")
        s.shot("page2")
        s.click(page2, places["next2"], "Next")

        page3 = page_window(s, 3)
        s.shot("page3")
        s.click(main, places["restore"], "Restore")
        notice = s.wait_window(MESSAGE_CAPTION)
        s.shot("restore-notice")
        log("close request to the notice")
        send_close_request(s.display, notice)
        s.wait_gone(notice, 20)
        question = s.wait_window(MESSAGE_CAPTION, 20, other_than=(notice,))
        s.shot("restore-question")
        s.click(question, places["yes"], "Yes")
        s.wait_gone(question, 20)
        s.wait_gone(page3, 30)
        page4 = page_window(s, 4, 120, shots_of="restore")
        s.shot("page4")

        # Files Backup: the message window comes up and stays while the search runs and its
        # report is up; the report (no buttons) is closed by the close request.
        s.click(main, places["files_backup"], "Files Backup")
        s.wait_gone(page4, 30)
        report = s.wait_window(MESSAGE_CAPTION, 60)
        if not s.windows(TOUR_MESSAGE_CAPTION):
            raise Failure("no '%s' window under the report" % TOUR_MESSAGE_CAPTION)
        s.shot("files-backup-report")
        log("close request to the report")
        send_close_request(s.display, report)
        s.wait_gone(report, 20)
        page5 = page_window(s, 5, 60)
        if s.windows(TOUR_MESSAGE_CAPTION):
            raise Failure("the '%s' window is still up at page 5" % TOUR_MESSAGE_CAPTION)
        s.shot("page5")
        log("the tour is at page 5 (window %d)" % page5)
        s.click(main, places["menu_automatic"], "Automatic")
        time.sleep(0.5)
        s.shot("automatic-menu")
        s.click(main, places["automatic_select"], "Select")
        scheduler = s.wait_window(SCHEDULER_CAPTION, 20)
        s.shot("scheduler")
        s.click(scheduler, places["set"], "Set")
        s.wait_gone(scheduler, 20)
        page6 = page_window(s, 6, 30, other_than=(page5,))
        s.shot("page6")
        # The demonstration schedules the start of the next minute: not in its last seconds.
        away_from_a_minute_turn()
        s.click(page6, places["next6"], "Next")
        waiting = s.wait_window(DEMO_CAPTION, 20)
        s.shot("demo-waiting")
        # The first tick puts the next backup's time up as the minimized main window's caption.
        deadline = time.time() + 10
        while not s.caption_of(main).startswith("VexaCopy - ") and time.time() < deadline:
            time.sleep(0.2)
        caption = s.caption_of(main)
        if not caption.startswith("VexaCopy - ") or not caption.endswith("m"):
            raise Failure("the minimized main window's caption is '%s'" % caption)
        log("minimized caption:", caption)
        # The real due minute: the scheduled backup, then the final message in a new window.
        final = s.wait_window(DEMO_CAPTION, 90, other_than=(waiting,))
        if s.caption_of(main) != SCHEDULED_CAPTION:
            raise Failure("the main window's caption after the scheduled backup is '%s'" % s.caption_of(main))
        s.shot("demo-final")
        log("close request to the final message")
        send_close_request(s.display, final)
        s.wait_gone(final, 20)
        page7 = page_window(s, 7, 30)
        time.sleep(0.5)
        s.shot("page7")
        if s.caption_of(main) != MAIN_CAPTION:
            raise Failure("the main window's caption on page 7 is '%s'" % s.caption_of(main))
        log("the tour is at page 7 (window %d)" % page7)
        if s.program.poll() is not None:
            raise Failure("the program ended")
        return 0
    except Failure as e:
        return failed(s, e)
    finally:
        s.stop()


def main():
    ap = driver_arguments()
    args = ap.parse_args()
    if demo_disk_missing(args):
        return 77
    return run(args)


if __name__ == "__main__":
    sys.exit(main())

// The help text that Help, Contents shows. It is built into the program so that the help
// window needs no file beside it.
#include "platform/qt/system.h"

namespace vexa::platform {

// Returns a string literal, so the pointer is never null, stays valid for the whole run and must
// not be freed. HelpWindow::WinHelpA decodes it with QString::fromUtf8 and hands it to setHtml
// only when it creates the window; showing an existing window again does not reread it. Text added
// here therefore has to be UTF-8 and within the HTML that QTextBrowser renders. Links would not be
// followed, since that window turns setOpenLinks off.
const char* HelpText() {
  // The raw literal ends only at the closing parenthesis followed by HTML and a quote, so quotes,
  // parentheses and backslashes in the page need no escaping, while a C++ comment placed inside
  // would become part of the page. The list of tour pages starts at 0, which gives Welcome number
  // 0 and the twelfth item number 11; an item inserted in between renumbers those after it.
  return R"HTML(<html><body>
<h2>VexaCopy Tour</h2>
<p>This program is a guided tour of VexaCopy, the VexaCopy Backup and Restore Strategy.
It shows the product's main window and, in a small window that stays on top, walks you
through its functions page by page.</p>

<h3>Your disks are only read</h3>
<p>The tour reads your own system disk: its partition tables, boot sectors and the FAT or
NTFS directories of the partition you choose. Every drive is opened <b>read only</b>; the
tour never writes to any disk. The only thing it writes is one line in its own settings
file.</p>
<p>The backup disk that a real installation would use is <b>simulated</b>. The backup side
of the directory panes and of every operation is your system disk read a second time, and
only the first partition of the list counts as backed up. Verify, backup, restore, files
backup and the integrity check go over the partition's real allocation data and draw their
progress as if a backup disk were there.</p>

<h3>Choosing the disk to read</h3>
<p>Without settings the tour reads the machine's whole-disk devices in a stable order
(for example <tt>/dev/sda</tt>, then <tt>/dev/sdb</tt>). Reading them needs read permission
on the devices, for example membership of the <tt>disk</tt> group. When no drive can be
opened the tour still runs, with empty panes.</p>
<p>To show a disk image instead, name it in the environment before starting the tour:</p>
<pre>VEXATOUR_DRIVES=/path/to/disk.img vexatour</pre>
<p>Several images or devices are separated by colons and stand for drives 0, 1, 2 and so
on. <tt>VEXATOUR_VOLUMES=C=/path/part1.img,D=/dev/sdb5</tt> says which volume stands for
each drive letter.</p>

<h3>The tour pages</h3>
<ol start="0">
<li>Welcome. Next starts the tour and opens the main window.</li>
<li>Initial verify and backup: press <b>Backup</b> to verify the first partition and back
it up to the simulated disk.</li>
<li>What the backup did.</li>
<li>Restoring disks and partitions: press <b>Restore</b>.</li>
<li>Keeping a frequent backup schedule: press <b>Files Backup</b> to copy only what
changed.</li>
<li>Automatic backups: choose <b>Automatic</b>, then <b>Select</b>, and set a schedule.</li>
<li>Next runs a scheduled backup when its time comes.</li>
<li>The directory panes: the system side on the left, the backup side on the right, with
marks where they differ. Double-click a folder to open it.</li>
<li>Restoring single files and folders.</li>
<li>The integrity check: choose the <b>Integrity</b> menu.</li>
<li>Summary.</li>
<li>What you need to use VexaCopy on your system.</li>
</ol>
<p><b>Exit Tour</b>, on every page, ends the tour. The screen colours the tour uses while
its main window is up are the program's own; yours come back when the main window
closes.</p>
</body></html>
)HTML";
}

}  // namespace vexa::platform

#!/usr/bin/env python3
"""A one-line text field for the end-to-end scripts: its text is written to the file given first
at every change. With "--secret TEXT" it instead puts TEXT on the clipboard the way a password
manager does (with the x-kde-passwordManagerHint target) and keeps it there until killed."""
import sys
import tkinter as tk

root = tk.Tk()
if sys.argv[1] == "--secret":
    root.withdraw()
    root.clipboard_clear()
    root.clipboard_append(sys.argv[2])
    root.clipboard_append("secret", type="x-kde-passwordManagerHint")
    root.mainloop()
    sys.exit(0)

out = sys.argv[1]
root.title("Field")
root.geometry("500x60+40+40")
text = tk.StringVar()


def save(*_):
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(text.get())
    import os

    os.replace(out + ".tmp", out)


text.trace_add("write", save)
entry = tk.Entry(root, textvariable=text, font=("DejaVu Sans", 14))
entry.pack(fill="both", expand=True)
entry.focus_set()
save()
root.mainloop()

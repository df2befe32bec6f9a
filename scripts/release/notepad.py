"""The zip's text files, as a Windows user opens them: a double click on a .txt name starts
Notepad, which must show them well as far back as Windows XP."""

# The SHA-256 of every other file of the zip, as sha256sum -c reads it.
CHECKSUMS = "SHA256SUMS.txt"


def notepad_text(text):
    """The text's bytes with CRLF line ends (Notepad before Windows 10 shows a file of bare LFs
    as one line) and, when the text is not plain ASCII, as UTF-8 behind a byte-order mark
    (without one, Notepad before Windows 10 takes it for the ANSI code page). ASCII reads the
    same in every code page and carries no mark, which sha256sum -c would not read past."""
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode("ascii") if text.isascii() else "\ufeff".encode("utf-8") + text.encode("utf-8")

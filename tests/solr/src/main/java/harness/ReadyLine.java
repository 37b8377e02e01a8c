package harness;

import java.io.InputStream;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * The launchers' common end: tell the parent where Solr listens, then keep running until the
 * parent is done with it.
 */
final class ReadyLine {
  private ReadyLine() {}

  /**
   * Prints "SOLR_READY baseUrl port detail" and, when readyFile is not null, writes the line
   * without the detail there, whole or not at all (moved into place). Then waits: for end of
   * standard input, which means the parent closed the pipe or died (unless the property
   * harness.watchStdin is false), or else forever, until SIGTERM.
   */
  static void announceAndWait(URL baseUrl, int port, String detail, Path readyFile)
      throws Exception {
    String ready = "SOLR_READY " + baseUrl + " " + port;
    if (readyFile != null) {
      Path file = readyFile.toAbsolutePath();
      Path tmp = file.resolveSibling(file.getFileName() + ".tmp");
      Files.writeString(tmp, ready + "\n", StandardCharsets.UTF_8);
      Files.move(tmp, file, StandardCopyOption.ATOMIC_MOVE);
    }
    System.out.println(ready + " " + detail);
    System.out.flush();
    if (Boolean.parseBoolean(System.getProperty("harness.watchStdin", "true"))) {
      InputStream in = System.in;
      byte[] buf = new byte[512];
      while (in.read(buf) != -1) {
        // Nothing to read: only the end of input matters.
      }
      System.exit(0);
    }
    Thread.currentThread().join();
  }

  /** The optional READY_FILE argument at `index`, or null. */
  static Path readyFile(String[] args, int index) {
    return args.length > index ? Path.of(args[index]) : null;
  }
}

package harness;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import org.apache.solr.core.CoreContainer;
import org.apache.solr.embedded.JettyConfig;
import org.apache.solr.embedded.JettySolrRunner;

/**
 * Starts a standalone Solr on 127.0.0.1 for the tests.
 *
 * <pre>java [-Dharness.watchStdin=false] -cp CP harness.SolrLauncher PORT SOLR_HOME [READY_FILE]</pre>
 *
 * PORT 0 picks a free port. Once every core has loaded, prints "SOLR_READY baseUrl port" and,
 * when READY_FILE is given, writes the same line there. Exits 1 if Solr or any core fails to
 * start. Stops on end of standard input (unless watchStdin is false) or on SIGTERM.
 */
public final class SolrLauncher {
  public static void main(String[] args) throws Exception {
    if (args.length < 2) {
      System.err.println("usage: SolrLauncher PORT SOLR_HOME [READY_FILE]");
      System.exit(2);
    }
    int port = Integer.parseInt(args[0]);
    Path home = Path.of(args[1]).toAbsolutePath().normalize();
    if (!Files.isRegularFile(home.resolve("solr.xml"))) {
      System.err.println("no solr.xml in " + home);
      System.exit(2);
    }
    if (System.getProperty("solr.log.dir") == null) {
      System.setProperty("solr.log.dir", System.getProperty("java.io.tmpdir"));
    }
    JettyConfig config =
        JettyConfig.builder()
            .setPort(port)
            .setContext("/solr")
            .stopAtShutdown(false)
            .withPortRetryTime(0)
            .build();
    JettySolrRunner jetty = new JettySolrRunner(home.toString(), config);
    try {
      jetty.start();
    } catch (Exception e) {
      System.err.println("Solr failed to start: " + e);
      e.printStackTrace();
      stopQuietly(jetty);
      System.exit(1);
    }
    CoreContainer cores = jetty.getCoreContainer();
    Map<String, CoreContainer.CoreLoadFailure> failed =
        cores == null ? Map.of() : cores.getCoreInitFailures();
    if (cores == null || !failed.isEmpty()) {
      System.err.println("Solr has no core container or a core failed to load");
      failed.forEach((name, f) -> System.err.println("  core " + name + ": " + f.exception));
      stopQuietly(jetty);
      System.exit(1);
    }
    Runtime.getRuntime().addShutdownHook(new Thread(() -> stopQuietly(jetty), "solr-stop"));
    ReadyLine.announceAndWait(
        jetty.getBaseUrl(),
        jetty.getLocalPort(),
        "cores=" + String.join(",", cores.getLoadedCoreNames()),
        ReadyLine.readyFile(args, 2));
  }

  private static void stopQuietly(JettySolrRunner jetty) {
    try {
      jetty.stop();
    } catch (Exception e) {
      System.err.println("Solr stop failed: " + e);
    }
  }
}

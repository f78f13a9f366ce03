/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

export default defineConfig({
  base: './',
  // The testing plugin only acts under Vitest: components mount with Svelte's browser build there.
  plugins: [svelte(), svelteTesting()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // The files are served from memory by the app; no preload polyfill or inline data URLs needed.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    target: 'es2022',
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.ts'],
    setupFiles: ['./test-setup.ts'],
    exclude: ['**/node_modules/**', 'dist/**'],
    // How long a test runs is no pass condition (speed is measured by the benchmarks): on a machine busy with
    // other work, parsing a long note or drawing a dialog in jsdom takes many times its usual seconds. The
    // limits only end a test that hangs.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
